#include "FileMetadata.h"

#include "BroadcastLoudness.h"

#include <cstring>
#include <limits>

namespace KLV::Render
{
namespace
{
    // libsndfile gives at most this many cue points in one call.
    using CueList = SF_CUES_VAR (1024);

    juce::String withCodingLine (const char* history, size_t size, const juce::String& line)
    {
        // The history is ASCII; a damaged file's other bytes must not be read as UTF-8.
        std::string ascii (history, strnlen (history, size));
        for (auto& c : ascii)
            if ((unsigned char) c >= 0x80)
                c = '?';
        juce::String text (ascii.c_str());
        if (text.isNotEmpty() && ! text.endsWith ("\r\n"))
            text << "\r\n";
        return text + line + "\r\n";
    }

    /** Text a file gives as UTF-8 where it is, else as ISO 8859-1, as older files write it. */
    juce::String decodedText (const char* text)
    {
        if (juce::CharPointer_UTF8::isValidString (text, std::numeric_limits<int>::max()))
            return juce::String::fromUTF8 (text);
        juce::String decoded;
        for (auto* c = (const unsigned char*) text; *c != 0; ++c)
            decoded += (juce::juce_wchar) *c;
        return decoded;
    }
} // namespace

FileMetadata FileMetadata::readFrom (SNDFILE* file, int fd, SoundFileFormat format)
{
    FileMetadata metadata;
    metadata.hasBroadcast = sf_command (file, SFC_GET_BROADCAST_INFO, &metadata.broadcast, sizeof (Broadcast)) == SF_TRUE;

    // TagLib reads every tag; libsndfile's strings add what only the format's own chunks
    // hold (AIFF's name and author, a WAV file's INFO list, CAF's strings).
    metadata.tags = readTags (fd, format);
    auto& fields = metadata.tags.fields;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string (file, kind); text != nullptr && *text != 0)
            if (const auto field = fieldOfString (kind); field.isNotEmpty() && fields.count (field) == 0)
                fields[field] = juce::StringArray (decodedText (text));

    juce::uint32 count = 0;
    if (sf_command (file, SFC_GET_CUE_COUNT, &count, sizeof (count)) == SF_TRUE && count > 0)
    {
        auto list = std::make_unique<CueList>();
        if (sf_command (file, SFC_GET_CUE, list.get(), sizeof (CueList)) == SF_TRUE)
            metadata.cues.assign (list->cue_points, list->cue_points + juce::jmin (list->cue_count, (juce::uint32) 1024));
    }
    return metadata;
}

juce::StringArray FileMetadata::writeTo (SNDFILE* file, const juce::String& codingLine) const
{
    juce::StringArray dropped;
    if (hasBroadcast)
    {
        auto stamped = std::make_unique<Broadcast> (broadcast);
        const auto history = withCodingLine (broadcast.coding_history, sizeof (broadcast.coding_history), codingLine).toStdString();
        const auto size = juce::jmin (history.size(), sizeof (stamped->coding_history) - 1);
        std::memset (stamped->coding_history, 0, sizeof (stamped->coding_history));
        std::memcpy (stamped->coding_history, history.data(), size);
        stamped->coding_history_size = (juce::uint32) size;
        // The input's loudness is not the output's; they are measured once it is written.
        if (stamped->version >= 2)
            for (auto* field : { &stamped->loudness_value, &stamped->loudness_range, &stamped->max_true_peak_level,
                                 &stamped->max_momentary_loudness, &stamped->max_shortterm_loudness })
                *field = BroadcastLoudness::notMeasured;
        if (sf_command (file, SFC_SET_BROADCAST_INFO, stamped.get(), sizeof (Broadcast)) != SF_TRUE)
            dropped.add ("broadcast extension");
    }

    // What the strings cannot hold is named once the file is complete.
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const auto field = tags.fields.find (fieldOfString (kind)); field != tags.fields.end())
            sf_set_string (file, kind, field->second.joinIntoString ("; ").toRawUTF8());

    if (! cues.empty())
    {
        auto list = std::make_unique<CueList>();
        list->cue_count = (juce::uint32) cues.size();
        std::copy (cues.begin(), cues.end(), list->cue_points);
        sf_command (file, SFC_SET_CUE, list.get(), sizeof (CueList));
    }
    return dropped;
}
} // namespace KLV::Render
