/*
 * Turns loudness figures into the hundredths held by a bext chunk and writes them in place into a
 * finished WAVE file. of leaves every field unmeasured unless the integrated loudness is finite.
 * writeTo finds the bext chunk, checks its size and version, then overwrites the five 16-bit
 * fields with a single pwrite.
 */
#include "BroadcastLoudness.h"

#include "FileChunks.h"

#include <cmath>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    // Where the chunk's version and loudness fields lie, after the texts, the time
    // reference and the UMID.
    constexpr off_t versionOffset = 346;
    constexpr off_t loudnessOffset = 412;
    constexpr juce::uint32 smallestVersion2Chunk = 602;

    // Rounds to hundredths and clamps at 32766, so a measured value never equals notMeasured; for
    // example, -23.456 LUFS gives -2346.
    short hundredths (double value)
    {
        if (! std::isfinite (value))
            return BroadcastLoudness::notMeasured;
        return (short) juce::jlimit (-32768L, 32766L, std::lround (value * 100.0));
    }
} // namespace

BroadcastLoudness BroadcastLoudness::of (const LoudnessFigures& figures)
{
    BroadcastLoudness loudness;
    if (! std::isfinite (figures.integratedLufs))
        return loudness;
    loudness.integrated = hundredths (figures.integratedLufs);
    loudness.range = hundredths (figures.rangeLu);
    loudness.truePeak = hundredths (figures.truePeakDbtp);
    loudness.maxMomentary = hundredths (figures.maxMomentaryLufs);
    loudness.maxShortTerm = hundredths (figures.maxShortTermLufs);
    return loudness;
}

bool BroadcastLoudness::writeTo (int fd) const
{
    const auto chunks = listRiffChunks (fd);
    const auto* bext = findRiffChunk (chunks, "bext");
    unsigned char version[2] = {};
    // The version is read as two little-endian bytes. A chunk too short for the loudness fields is
    // refused before any read, and one below version 2 is refused after it.
    if (bext == nullptr || bext->size < smallestVersion2Chunk
        || ::pread (fd, version, 2, bext->start + versionOffset) != 2 || (version[0] | version[1] << 8) < 2)
        return false;

    std::string fields;
    for (const short value : { integrated, range, truePeak, maxMomentary, maxShortTerm })
        fields += littleEndian32 ((juce::uint32) (juce::uint16) value).substr (0, 2);
    return ::pwrite (fd, fields.data(), fields.size(), bext->start + loudnessOffset) == (ssize_t) fields.size();
}
} // namespace KLV::Render
