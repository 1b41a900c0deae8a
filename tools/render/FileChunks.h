#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KLV::Render
{
/** The chunked sound files whose chunks can be walked here: how they name, size and align
    their chunks. */
enum class ChunkLayout
{
    none,  // any other file
    riff,  // WAVE, little-endian
    rifx,  // WAVE, big-endian
    rf64,  // WAVE past 4 GiB: the samples' size is in its "ds64" chunk
    aiff,  // AIFF and AIFC, big-endian
    wave64,
    caf
};

/** One top-level chunk: its four-letter name (a Wave64 chunk's by the first four bytes of its
    identifier), where its data starts and how many bytes of data its header claims. */
struct FileChunk
{
    std::string name;
    off_t start = 0;
    juce::uint64 size = 0;
    /** Set when the header gives no size (RF64's samples, whose size is in its "ds64" chunk, a
        CAF file's samples running to the end): the walk ends there. */
    bool sizeGivenElsewhere = false;
};

/** The layout of the file open as `fd`, from its first bytes. */
ChunkLayout chunkLayoutOf (int fd);

/** Calls `visit` with each top-level chunk of the file open as `fd`, in order, for as long as
    it returns true, up to the end of the file or the first chunk whose size is given elsewhere.
    Reads by position, leaving the descriptor's offset alone. Returns the file's layout (none,
    and no chunks, for a file of any other kind). */
ChunkLayout walkChunks (int fd, const std::function<bool (const FileChunk&)>& visit);

/** The top-level chunks of the RIFF or RF64 WAVE file open as `fd`, in order; empty for any
    other file. */
std::vector<FileChunk> listRiffChunks (int fd);

/** The first chunk called `name`, or null. */
const FileChunk* findRiffChunk (const std::vector<FileChunk>& chunks, const char* name);

/** Adds a chunk at the end of the RIFF WAVE file open as `fd` and counts it in the file's
    size; false for an RF64 file, or when it cannot be written. */
bool appendRiffChunk (int fd, const char* name, const std::string& data);

/** A number as RIFF keeps it, little-endian. */
std::string littleEndian32 (juce::uint32 value);

/** Numbers as chunked files keep them. */
juce::uint64 readLittleEndian (const unsigned char* bytes, int size);
juce::uint64 readBigEndian (const unsigned char* bytes, int size);
} // namespace KLV::Render
