/*
 * Walks the chunk headers of a RIFF, RF64 or AIFF FORM file, looking for a chunk whose claimed
 * size runs past the end of the file. findOversizedChunk reads the first four bytes to choose the
 * byte order and the samples chunk's id. ChunkWalk then steps chunk by chunk from offset 12, going
 * one level into top-level LIST chunks. A file that cannot be opened, is of another kind or ends
 * inside a header gives an empty result.
 */
#include "ChunkCheck.h"

namespace KLV::Render
{
namespace
{
    struct ChunkWalk
    {
        juce::FileInputStream& in;
        bool littleEndian; // RIFF, else AIFF's big-endian FORM
        const char* samplesId;

        /** Walks the chunks from `start` to `end`; empty when each fits. */
        juce::String walk (juce::int64 start, juce::int64 end, int depth)
        {
            for (auto position = start; position + 8 <= end;)
            {
                char id[5] = {};
                if (! in.setPosition (position) || in.read (id, 4) != 4)
                    return {};
                // Sizes are read as unsigned 32-bit values, so a claim above 2 GB does not turn
                // negative.
                const auto size = (juce::int64) (juce::uint32) (littleEndian ? in.readInt() : in.readIntBigEndian());
                const auto body = position + 8;
                const juce::String name (id, 4);

                // Comparing the size with the room left stays within int64; for example, a
                // 100-byte file with a chunk at 36 has 56 bytes after that chunk's header.
                if (size > end - body)
                {
                    if (name == samplesId && depth == 0)
                        return {}; // the samples run to the end of a file cut short
                    return "its '" + name + "' chunk claims " + juce::String (size) + " bytes, the file holds "
                         + juce::String (end - body) + " after it";
                }

                // A LIST body starts with a 4-byte type, so its subchunks begin at body + 4, and
                // only this one level is walked.
                if (littleEndian && name == "LIST" && depth == 0 && size >= 4)
                    if (auto inner = walk (body + 4, body + size, depth + 1); inner.isNotEmpty())
                        return inner;

                // For example, a 7-byte chunk at 12 is followed by the next chunk at 12 + 8 + 7 +
                // 1 = 28.
                position = body + size + (size & 1); // chunks start on even offsets
            }
            return {};
        }
    };
} // namespace

juce::String findOversizedChunk (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    char magic[4] = {};
    if (in.read (magic, 4) != 4)
        return {};
    const juce::String kind (magic, 4);
    if (kind != "RIFF" && kind != "RF64" && kind != "FORM")
        return {};

    // RF64 is read as little-endian, like RIFF.
    ChunkWalk chunks { in, kind != "FORM", kind == "FORM" ? "SSND" : "data" };
    return chunks.walk (12, in.getTotalLength(), 0);
}
} // namespace KLV::Render
