#include "Quantiser.h"

#include <cmath>

namespace KLV::Render
{
namespace
{
    /** splitmix64's step: spreads any seed (also 0, or ones a bit apart) over all 64 bits, never
        to the zero state xorshift cannot leave. */
    juce::uint64 mix (juce::uint64 x) noexcept
    {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        return x != 0 ? x : 0x9E3779B97F4A7C15ull;
    }
} // namespace

Quantiser::Quantiser (int bits, bool ditherOn, int numChannels, juce::uint64 seed)
    : scale (std::ldexp (1.0, bits - 1)),
      lowest (-scale),
      highest (scale - 1.0),
      shift (32 - bits),
      dither (ditherOn)
{
    for (int c = 0; c < numChannels; ++c)
        generators.push_back (mix (mix (seed) + (juce::uint64) c));
}

juce::uint64 Quantiser::seedFor (const juce::String& fileName) noexcept
{
    // FNV-1a over the name's UTF-8 bytes: the same on every machine.
    juce::uint64 hash = 0xCBF29CE484222325ull;
    for (auto* c = fileName.toRawUTF8(); *c != 0; ++c)
        hash = (hash ^ (juce::uint8) *c) * 0x100000001B3ull;
    return hash;
}

double Quantiser::nextUniform (int channel) noexcept
{
    // xorshift64*: fast, and the same sequence on every machine.
    auto& x = generators[(size_t) channel];
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return (double) ((x * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
}

juce::int32 Quantiser::quantise (double sample, int channel) noexcept
{
    double value = sample * scale;
    if (dither)
        value += nextUniform (channel) - nextUniform (channel);
    value = std::nearbyint (value);
    if (! (value >= lowest)) // also a NaN
        value = std::isnan (value) ? 0.0 : lowest;
    value = std::min (value, highest);
    return (juce::int32) ((juce::uint32) (juce::int64) value << shift);
}
} // namespace KLV::Render
