#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace KLV::Render
{
/** Rounds samples to whole numbers of `bits` bits, stored left-aligned in 32 bits as
    libsndfile takes them. Full scale is 2^(bits-1) both ways, so a sample read from a file of
    that depth comes back as the same number; the positive end stops one step short of it.
    With dither, triangular noise of one step either way (two uniform draws) is added before
    rounding, each channel from a generator of its own, seeded from the output's seed and the
    channel: outputs and channels get noise independent of each other (summed stems add their
    noise by power), and a render comes out the same every time. */
class Quantiser
{
public:
    Quantiser (int bits, bool dither, int numChannels, juce::uint64 seed);

    /** A seed of an output's own, from its file name. */
    static juce::uint64 seedFor (const juce::String& fileName) noexcept;

    juce::int32 quantise (double sample, int channel) noexcept;

    /** A whole number as `quantise` gives it, back at full scale 1: the sample a file holds. */
    static double toSample (juce::int32 wholeNumber) noexcept { return (double) wholeNumber * 0x1.0p-31; }

private:
    double scale;
    double lowest, highest;
    int shift;
    bool dither;
    std::vector<juce::uint64> generators;

    double nextUniform (int channel) noexcept;
};
} // namespace KLV::Render
