/*
 * Recognises chunked sound files by their first bytes and walks their top-level chunks with
 * positioned reads and writes, so the descriptor's offset is never moved. chunkLayoutOf picks a
 * ChunkLayout. rulesFor turns that layout into a first-chunk offset, field widths, byte order and
 * alignment. walkChunks reads each chunk header with those rules and hands each chunk to a
 * visitor. listRiffChunks and findRiffChunk build on that walk. appendRiffChunk writes a new chunk
 * after the file's last byte and then rewrites the RIFF size field at offset 4.
 */
#include "FileChunks.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    bool readAt (int fd, void* into, size_t size, off_t position)
    {
        // A short read at the end of the file and a failed read (-1) both give false, so callers
        // treat a truncated file like an unreadable one.
        return ::pread (fd, into, size, position) == (ssize_t) size;
    }

    bool writeAt (int fd, const void* from, size_t size, off_t position)
    {
        return ::pwrite (fd, from, size, position) == (ssize_t) size;
    }

    // Wave64 names its parts by 16-byte identifiers; its chunks' begin with their four letters.
    constexpr unsigned char wave64Riff[16] = { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11,
                                               0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
    constexpr unsigned char wave64Wave[16] = { 'w', 'a', 'v', 'e', 0xf3, 0xac, 0xd3, 0x11,
                                               0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };

    /** How a layout's chunks are laid out. */
    struct ChunkRules
    {
        off_t firstChunk;
        int nameBytes, sizeBytes;
        bool bigEndian;
        bool sizeCountsHeader; // Wave64's sizes count the chunk's own header
        int alignment;
    };

    ChunkRules rulesFor (ChunkLayout layout)
    {
        switch (layout)
        {
            case ChunkLayout::riff:
            // RIFF's first chunk follows its 12-byte header (name, size, form type); chunk names
            // and sizes take 4 bytes each, and chunks are padded to even offsets.
            case ChunkLayout::rf64: return { 12, 4, 4, false, false, 2 };
            case ChunkLayout::rifx: return { 12, 4, 4, true, false, 2 };
            case ChunkLayout::aiff: return { 12, 4, 4, true, false, 2 };
            // Wave64's file header is a 16-byte identifier, an 8-byte size and a second 16-byte
            // identifier, which matches the 40 bytes chunkLayoutOf compares; its chunks align to 8
            // bytes.
            case ChunkLayout::wave64: return { 40, 16, 8, false, true, 8 };
            // CAF has an 8-byte file header, 8-byte big-endian chunk sizes and no padding between
            // chunks.
            case ChunkLayout::caf: return { 8, 4, 8, true, false, 1 };
            case ChunkLayout::none: break;
        }
        // The alignment is 1 rather than 0, so the padding arithmetic in walkChunks can never
        // divide by zero.
        return { 0, 0, 0, false, false, 1 };
    }
} // namespace

juce::uint64 readLittleEndian (const unsigned char* bytes, int size)
{
    juce::uint64 value = 0;
    // The last byte is the most significant one: the bytes 10 00 00 00 with size 4 give 16.
    for (int i = size; --i >= 0;)
        value = value << 8 | bytes[i];
    return value;
}

juce::uint64 readBigEndian (const unsigned char* bytes, int size)
{
    juce::uint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::string littleEndian32 (juce::uint32 value)
{
    // The lowest byte comes first: 0x12345678 gives the bytes 78 56 34 12.
    return { (char) (value & 0xff), (char) (value >> 8 & 0xff), (char) (value >> 16 & 0xff), (char) (value >> 24) };
}

ChunkLayout chunkLayoutOf (int fd)
{
    unsigned char header[40] = {};
    // The four-letter layouts need only 12 bytes, so any file shorter than that is reported as
    // none.
    if (! readAt (fd, header, 12, 0))
        return ChunkLayout::none;
    const auto is = [&] (int offset, const char* text) { return std::memcmp (header + offset, text, 4) == 0; };
    if (is (8, "WAVE"))
        return is (0, "RIFF") ? ChunkLayout::riff : is (0, "RIFX") ? ChunkLayout::rifx : is (0, "RF64") ? ChunkLayout::rf64 : ChunkLayout::none;
    if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
        return ChunkLayout::aiff;
    if (is (0, "caff"))
        return ChunkLayout::caf;
    // The full 40 bytes are read only after every four-letter check has failed; a shorter file
    // fails this read and is reported as none.
    if (readAt (fd, header, sizeof (header), 0) && std::memcmp (header, wave64Riff, 16) == 0
        && std::memcmp (header + 24, wave64Wave, 16) == 0)
        return ChunkLayout::wave64;
    return ChunkLayout::none;
}

ChunkLayout walkChunks (int fd, const std::function<bool (const FileChunk&)>& visit)
{
    const auto layout = chunkLayoutOf (fd);
    struct stat info {};
    if (layout == ChunkLayout::none || ::fstat (fd, &info) != 0)
        return layout;

    const auto rules = rulesFor (layout);
    // headerBytes is 8 for the RIFF-style layouts, 12 for CAF and 24 for Wave64, so the 24-byte
    // header buffer below fits every layout.
    const auto headerBytes = (juce::uint64) (rules.nameBytes + rules.sizeBytes);
    const auto fileSize = (juce::uint64) info.st_size;
    // The walk stops once a whole chunk header no longer fits before the end of the file, so
    // trailing bytes are ignored.
    for (auto position = (juce::uint64) rules.firstChunk; position + headerBytes <= fileSize;)
    {
        unsigned char header[24] = {};
        if (! readAt (fd, header, (size_t) headerBytes, (off_t) position))
            break;
        const auto* sizeField = header + rules.nameBytes;
        auto size = rules.bigEndian ? readBigEndian (sizeField, rules.sizeBytes) : readLittleEndian (sizeField, rules.sizeBytes);
        if (rules.sizeCountsHeader)
        {
            // A size smaller than the chunk's own header would underflow when subtracted, so the
            // walk ends there. For example, a size field of 124 gives 100 bytes of data.
            if (size < headerBytes)
                break;
            size -= headerBytes;
        }
        // The name is always the first four bytes, even for Wave64's 16-byte identifiers, and the
        // chunk's data starts right after its header.
        FileChunk chunk { std::string ((const char*) header, 4), (off_t) (position + headerBytes), size };
        chunk.sizeGivenElsewhere = (rules.sizeBytes == 4 && size == 0xffffffff) || (layout == ChunkLayout::caf && size == ~(juce::uint64) 0);
        // The chunk is still passed to visit before the walk ends on it. A claimed size larger
        // than the whole file also ends the walk, instead of jumping past the end.
        if (! visit (chunk) || chunk.sizeGivenElsewhere || size > fileSize)
            break;
        const auto alignment = (juce::uint64) rules.alignment;
        // Rounds the size up to the next multiple of the alignment: size 7 with alignment 2
        // becomes 8, and size 13 with Wave64's alignment of 8 becomes 16.
        const auto padded = size + (alignment - size % alignment) % alignment;
        position += headerBytes + padded;
    }
    return layout;
}

std::vector<FileChunk> listRiffChunks (int fd)
{
    std::vector<FileChunk> chunks;
    const auto layout = walkChunks (fd, [&] (const FileChunk& chunk) {
        chunks.push_back (chunk);
        return true;
    });
    // walkChunks accepts every layout, so the chunks of any other kind of file are discarded here.
    if (layout != ChunkLayout::riff && layout != ChunkLayout::rf64)
        chunks.clear();
    return chunks;
}

const FileChunk* findRiffChunk (const std::vector<FileChunk>& chunks, const char* name)
{
    for (const auto& chunk : chunks)
        if (chunk.name == name)
            return &chunk;
    return nullptr;
}

bool appendRiffChunk (int fd, const char* name, const std::string& data)
{
    struct stat info {};
    // Only plain RIFF is accepted: RF64 keeps its real size in another chunk, and RIFX stores
    // big-endian sizes, which littleEndian32 would write wrongly.
    if (chunkLayoutOf (fd) != ChunkLayout::riff || ::fstat (fd, &info) != 0)
        return false;
    // Chunks start on even offsets.
    std::string bytes (info.st_size & 1 ? 1 : 0, '\0');
    bytes += std::string (name, 4) + littleEndian32 ((juce::uint32) data.size()) + data;
    if (data.size() & 1)
        bytes += '\0';
    const auto newSize = (juce::uint64) info.st_size + bytes.size();
    // The RIFF size counts every byte after the first 8 and must fit in 32 bits.
    if (newSize - 8 > 0xffffffffu)
        return false;
    const auto riffSize = littleEndian32 ((juce::uint32) (newSize - 8));
    // The chunk is written before the size field is updated; if the second write fails, the chunk
    // is on disk but not counted in the RIFF size.
    return writeAt (fd, bytes.data(), bytes.size(), info.st_size) && writeAt (fd, riffSize.data(), 4, 4);
}
} // namespace KLV::Render
