#pragma once

#include "FileTags.h"
#include "SoundFileFormat.h"

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <vector>

namespace KLV::Render
{
/** What a file says about its audio besides the samples: the broadcast extension (with the
    time reference that places the file on an editor's time line), the tags (title, artist,
    ISRC, ReplayGain, fields of the user's own, ...) and cue points with their labels. */
struct FileMetadata
{
    // libsndfile takes a record smaller than its 16 kB one only.
    static constexpr int codingHistoryCapacity = 16000;
    using Broadcast = SF_BROADCAST_INFO_VAR (codingHistoryCapacity);

    bool hasBroadcast = false;
    Broadcast broadcast {};
    FileTags tags;
    std::vector<SF_CUE_POINT> cues; // `name` holds the label

    /** What `file`, open as `fd` in `format`, holds. */
    static FileMetadata readFrom (SNDFILE* file, int fd, SoundFileFormat format);

    /** Stores what the output's format can hold before its first sample is written: the
        broadcast extension (its coding history gains `codingLine`; its loudness fields are
        left unset until the output is measured), the tags as libsndfile's strings and the
        cue points. The rest follows once the samples are written (FinishedMetadata.h).
        Returns the kinds of metadata dropped because the format cannot hold them. */
    juce::StringArray writeTo (SNDFILE* file, const juce::String& codingLine) const;
};
} // namespace KLV::Render
