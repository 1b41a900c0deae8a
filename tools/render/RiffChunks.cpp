/*
 * Reads and extends the chunk layout of WAVE files through a raw descriptor. It uses positioned
 * reads and writes, so the descriptor's own file offset does not move.
 */
#include "RiffChunks.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    bool readAt (int fd, void* into, size_t size, off_t position)
    {
        // Anything short of the full byte count, including the -1 of an error, counts as failure.
        return ::pread (fd, into, size, position) == (ssize_t) size;
    }

    bool writeAt (int fd, const void* from, size_t size, off_t position)
    {
        return ::pwrite (fd, from, size, position) == (ssize_t) size;
    }

    /** "RIFF" or "RF64" when `fd` is a WAVE file of either kind, else nothing. */
    std::string waveKind (int fd)
    {
        char header[12] = {};
        // Bytes 8 to 11 must read WAVE, and bytes 0 to 3 name the kind; a file shorter than 12
        // bytes fails the read.
        if (! readAt (fd, header, sizeof (header), 0) || std::memcmp (header + 8, "WAVE", 4) != 0)
            return {};
        const std::string kind (header, 4);
        return kind == "RIFF" || kind == "RF64" ? kind : std::string();
    }

    juce::uint32 readLittleEndian32 (const unsigned char* bytes)
    {
        return (juce::uint32) bytes[0] | (juce::uint32) bytes[1] << 8 | (juce::uint32) bytes[2] << 16 | (juce::uint32) bytes[3] << 24;
    }
} // namespace

std::string littleEndian32 (juce::uint32 value)
{
    return { (char) (value & 0xff), (char) (value >> 8 & 0xff), (char) (value >> 16 & 0xff), (char) (value >> 24) };
}

std::vector<RiffChunk> listRiffChunks (int fd)
{
    std::vector<RiffChunk> chunks;
    struct stat info {};
    if (waveKind (fd).empty() || ::fstat (fd, &info) != 0)
        return chunks;
    // The walk starts after the 12-byte file header. It stops at a chunk whose 8-byte header would
    // pass the end of the file.
    for (off_t position = 12; position + 8 <= info.st_size;)
    {
        unsigned char header[8] = {};
        if (! readAt (fd, header, sizeof (header), position))
            break;
        RiffChunk chunk { std::string ((const char*) header, 4), position + 8, readLittleEndian32 (header + 4) };
        chunks.push_back (chunk);
        // An all-ones size means the real size is kept in RF64's ds64 chunk, so the next position
        // cannot be found from here.
        if (chunk.size == 0xffffffff)
            break;
        // An odd size is followed by a pad byte: a 5-byte chunk whose data starts at 20 puts the
        // next header at 26.
        position = chunk.start + (off_t) chunk.size + (off_t) (chunk.size & 1);
    }
    return chunks;
}

const RiffChunk* findRiffChunk (const std::vector<RiffChunk>& chunks, const char* name)
{
    for (const auto& chunk : chunks)
        if (chunk.name == name)
            return &chunk;
    return nullptr;
}

bool appendRiffChunk (int fd, const char* name, const std::string& data)
{
    struct stat info {};
    if (waveKind (fd) != "RIFF" || ::fstat (fd, &info) != 0)
        return false;
    // Chunks start on even offsets.
    std::string bytes (info.st_size & 1 ? 1 : 0, '\0');
    // For a 1001-byte file and 3 bytes of data this builds 1 pad, 8 header, 3 data and 1 pad byte,
    // 13 in all, so the RIFF size becomes 1014 - 8 = 1006.
    bytes += std::string (name, 4) + littleEndian32 ((juce::uint32) data.size()) + data;
    if (data.size() & 1)
        bytes += '\0';
    const auto newSize = (juce::uint64) info.st_size + bytes.size();
    if (newSize - 8 > 0xffffffffu)
        return false;
    const auto riffSize = littleEndian32 ((juce::uint32) (newSize - 8));
    // The chunk is written before the size field, so a failed first write leaves the header as it
    // was.
    return writeAt (fd, bytes.data(), bytes.size(), info.st_size) && writeAt (fd, riffSize.data(), 4, 4);
}
} // namespace KLV::Render
