#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <vector>

namespace KLV::Render
{
/** What a file says about its audio besides the samples: the broadcast extension (with the
    time reference that places the file on an editor's time line), the text strings (title,
    artist, comment, ...) and cue points. */
struct FileMetadata
{
    // libsndfile takes a record smaller than its 16 kB one only.
    static constexpr int codingHistoryCapacity = 16000;
    using Broadcast = SF_BROADCAST_INFO_VAR (codingHistoryCapacity);

    bool hasBroadcast = false;
    Broadcast broadcast {};
    std::vector<std::pair<int, std::string>> strings; // libsndfile's string kind, text
    std::vector<SF_CUE_POINT> cues;

    /** What `file` holds. */
    static FileMetadata readFrom (SNDFILE* file);

    /** Stores what the output's format can hold; call before its first sample is written.
        The broadcast extension's coding history gains `codingLine`. Returns the kinds of
        metadata that were dropped because the format cannot hold them, for a note. */
    juce::StringArray writeTo (SNDFILE* file, const juce::String& codingLine) const;
};
} // namespace KLV::Render
