/*
 * Builds an adtl list holding one labl subchunk per named cue, each padded to an even length, and
 * appends it to the file as a LIST chunk. When no cue has a name, nothing is written and the call
 * succeeds.
 */
#include "CueLabels.h"

#include "FileChunks.h"

#include <cstring>

namespace KLV::Render
{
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
