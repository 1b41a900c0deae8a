#include "CueLabels.h"

#include "RiffChunks.h"

#include <cstring>
#include <unistd.h>

namespace KLV::Render
{
std::map<juce::uint32, std::string> readCueLabels (int fd)
{
    std::map<juce::uint32, std::string> labels;
    for (const auto& chunk : listRiffChunks (fd))
    {
        if (chunk.name != "LIST" || chunk.size < 4 || chunk.size > (1u << 24))
            continue;
        std::vector<unsigned char> list (chunk.size);
        if (::pread (fd, list.data(), list.size(), chunk.start) != (ssize_t) list.size() || std::memcmp (list.data(), "adtl", 4) != 0)
            continue;
        for (size_t at = 4; at + 8 <= list.size();)
        {
            const auto size = readLittleEndian32 (list.data() + at + 4);
            if (size > list.size() - at - 8)
                break;
            if (std::memcmp (list.data() + at, "labl", 4) == 0 && size >= 4)
            {
                const auto* text = (const char*) list.data() + at + 12;
                labels[readLittleEndian32 (list.data() + at + 8)] = std::string (text, strnlen (text, size - 4));
            }
            at += 8 + size + (size & 1);
        }
    }
    return labels;
}

bool writeCueLabels (int fd, const std::vector<SF_CUE_POINT>& cues)
{
    std::string list = "adtl";
    for (const auto& cue : cues)
    {
        const std::string text (cue.name, strnlen (cue.name, sizeof (cue.name)));
        if (text.empty())
            continue;
        const auto size = (juce::uint32) (4 + text.size() + 1);
        list += "labl" + littleEndian32 (size) + littleEndian32 ((juce::uint32) cue.indx) + text + '\0';
        if (size & 1)
            list += '\0';
    }
    return list.size() == 4 || appendRiffChunk (fd, "LIST", list);
}
} // namespace KLV::Render
