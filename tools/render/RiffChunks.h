#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace KLV::Render
{
/** One chunk of a RIFF file: its four-letter name, where its data starts and how long it is. */
struct RiffChunk
{
    std::string name;
    off_t start = 0;
    juce::uint32 size = 0;
};

/** The top-level chunks of the RIFF or RF64 WAVE file open as `fd`, in order, up to the
    first whose size is given elsewhere (RF64's samples); empty for any other file. */
std::vector<RiffChunk> listRiffChunks (int fd);

/** The first chunk called `name`, or null. */
const RiffChunk* findRiffChunk (const std::vector<RiffChunk>& chunks, const char* name);

/** Adds a chunk at the end of the RIFF WAVE file open as `fd` and counts it in the file's
    size; false for an RF64 file, or when it cannot be written. */
bool appendRiffChunk (int fd, const char* name, const std::string& data);

/** A number as RIFF keeps it, little-endian. */
std::string littleEndian32 (juce::uint32 value);
} // namespace KLV::Render
