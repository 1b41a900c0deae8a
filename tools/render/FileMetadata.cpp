#include "FileMetadata.h"

#include <cstring>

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
} // namespace

FileMetadata FileMetadata::readFrom (SNDFILE* file)
{
    FileMetadata metadata;
    metadata.hasBroadcast = sf_command (file, SFC_GET_BROADCAST_INFO, &metadata.broadcast, sizeof (Broadcast)) == SF_TRUE;

    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string (file, kind); text != nullptr && *text != 0)
            metadata.strings.emplace_back (kind, text);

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
        if (sf_command (file, SFC_SET_BROADCAST_INFO, stamped.get(), sizeof (Broadcast)) != SF_TRUE)
            dropped.add ("broadcast extension");
    }

    for (const auto& [kind, text] : strings)
        if (sf_set_string (file, kind, text.c_str()) != 0)
        {
            dropped.addIfNotAlreadyThere ("text strings");
        }

    if (! cues.empty())
    {
        auto list = std::make_unique<CueList>();
        list->cue_count = (juce::uint32) cues.size();
        std::copy (cues.begin(), cues.end(), list->cue_points);
        if (sf_command (file, SFC_SET_CUE, list.get(), sizeof (CueList)) != SF_TRUE)
            dropped.add ("cue points");
    }
    return dropped;
}
} // namespace KLV::Render
