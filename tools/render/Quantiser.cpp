#include "Quantiser.h"

#include <cmath>

namespace KLV::Render
{
Quantiser::Quantiser (int bits, bool ditherOn, int numChannels)
    : scale (std::ldexp (1.0, bits - 1)),
      lowest (-scale),
      highest (scale - 1.0),
      shift (32 - bits),
      dither (ditherOn)
{
    for (int c = 0; c < numChannels; ++c)
        generators.push_back (0x9E3779B97F4A7C15ull * (juce::uint64) (c + 1));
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
