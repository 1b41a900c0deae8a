/*
 * Completes a rendered file's metadata once its samples are on disk. First the broadcast loudness
 * and cue labels are patched into a RIFF/WAVE file's own chunks through a read-write descriptor.
 * Then the loudness tags are restated from the measurement, and libsndfile reads the file back to
 * learn which string fields and cue points the format kept. Tags it dropped are written through
 * the tag writer where the format has one, and whatever is still lost is named in `notes`. Last,
 * the file is synced, and that sync's outcome is the result.
 */
#include "FinishedMetadata.h"

#include "BroadcastLoudness.h"
#include "CueLabels.h"
#include "LoudnessTags.h"
#include "SystemError.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    /** What libsndfile reads back from the finished file: the fields its strings hold, and
        whether it has cue points. */
    struct HeldByFormat
    {
        // Names (through fieldOfString) of every libsndfile string kind that came back non-empty.
        juce::StringArray fields;
        bool cues = false;
    };

    HeldByFormat heldByFormat (const juce::File& file)
    {
        HeldByFormat held;
        SF_INFO info {};
        // When the file cannot be opened the result stays empty, so every tag counts as not held
        // and the cue points as left out.
        if (auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info))
        {
            for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
                if (const char* text = sf_get_string (sound, kind); text != nullptr && *text != 0)
                    held.fields.add (fieldOfString (kind));
            juce::uint32 cueCount = 0;
            // Cues count only when the command succeeds and reports at least one.
            held.cues = sf_command (sound, SFC_GET_CUE_COUNT, &cueCount, sizeof (cueCount)) == SF_TRUE && cueCount > 0;
            sf_close (sound);
        }
        return held;
    }

    /** FLAC, Ogg and MP3 files keep all their tags in the one TagLib writes; WAV and AIFF
        files get it beside their own chunks only when those cannot hold everything. */
    bool keepsTagsInOneTag (SoundFileFormat format)
    {
        return format.container() != SF_FORMAT_WAV && format.container() != SF_FORMAT_WAVEX
            && format.container() != SF_FORMAT_AIFF;
    }

    bool isRiffWave (SoundFileFormat format)
    {
        return format.container() == SF_FORMAT_WAV || format.container() == SF_FORMAT_WAVEX
            || format.container() == SF_FORMAT_RF64;
    }

    /** The broadcast loudness and the cue labels, written in place. */
    juce::Result completeChunks (const juce::File& file, SoundFileFormat format, const FileMetadata& input,
                                 const LoudnessFigures& measured, juce::StringArray& notes)
    {
        // A cue counts as labelled only when its name's first character is non-zero.
        const bool hasLabels = std::any_of (input.cues.begin(), input.cues.end(), [] (const auto& cue) { return cue.name[0] != 0; });
        const bool hasLoudness = input.hasBroadcast && input.broadcast.version >= 2;
        // Other containers, and files with neither labels nor loudness, return ok without opening
        // the file.
        if (! isRiffWave (format) || ! (hasLabels || hasLoudness))
            return juce::Result::ok();

        // Read-write because the chunks are patched in place; O_NOFOLLOW refuses a symbolic link
        // at the path.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return juce::Result::fail (systemErrorText());
        const auto loudness = BroadcastLoudness::of (measured);
        // The silence note is added only when the write succeeded yet there were no measured
        // figures; a failed write adds nothing.
        if (hasLoudness && loudness.writeTo (fd) && ! loudness.isMeasured())
            notes.add ("the output is silent, so the broadcast extension's loudness fields are left unset");
        // A label write that fails only adds a note; the function still returns ok.
        if (hasLabels && ! writeCueLabels (fd, input.cues))
            notes.add (format.describeContainer() + " files cannot hold the input's cue labels; they are left out");
        ::close (fd);
        return juce::Result::ok();
    }

    juce::Result syncToDisk (const juce::File& file)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync (fd) == 0;
        // The error text is taken before close so that closing cannot change it.
        const auto reason = synced ? juce::String() : systemErrorText();
        if (fd >= 0)
            ::close (fd);
        return synced ? juce::Result::ok() : juce::Result::fail (reason);
    }
} // namespace

juce::Result completeMetadata (const juce::File& file, SoundFileFormat format, const FileMetadata& input,
                               const LoudnessFigures& measured, juce::StringArray& notes)
{
    if (const auto chunks = completeChunks (file, format, input, measured, notes); chunks.failed())
        return chunks;

    // A copy, so restating the loudness tags leaves the input's own tags untouched.
    auto tags = input.tags;
    // The returned text may be empty; such notes are dropped before returning.
    notes.add (restateLoudnessTags (tags.fields, measured));

    // libsndfile takes cue points for some formats that have no place for them.
    const auto held = heldByFormat (file);
    // Example: a format that accepted the cue points but read back a cue count of 0 gets this
    // note.
    if (! input.cues.empty() && ! held.cues)
        notes.add (format.describeContainer() + " files cannot hold the input's cue points; they are left out");

    juce::StringArray notHeld;
    for (const auto& field : tags.fields)
        if (! held.fields.contains (field.first))
            notHeld.add (field.first);
    // libsndfile strings hold no pictures, so any picture counts as not held.
    if (! tags.pictures.empty())
        notHeld.add ("PICTURE");

    // Example: a WAV file whose every field read back and which has no pictures is not rewritten,
    // while a FLAC file with any tag always is.
    const bool rewriteTags = ! (tags.fields.empty() && tags.pictures.empty()) && (keepsTagsInOneTag (format) || ! notHeld.isEmpty());
    if (hasTagLibTags (format) && rewriteTags)
    {
        // writeTags fills `notHeld` again with only what the tag writer itself could not store.
        notHeld.clear();
        if (const auto written = writeTags (file, format, tags, notHeld); written.failed())
            return written;
    }
    if (! notHeld.isEmpty())
        notes.add (format.describeContainer() + " files cannot hold the input's " + notHeld.joinIntoString (", ")
                   + (notHeld.size() == 1 ? " tag" : " tags") + "; left out");
    notes.removeEmptyStrings();
    return syncToDisk (file);
}
} // namespace KLV::Render
