#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace KLV::Render
{
/** Peak and RMS of a stream of audio over all its channels, and its peak envelope in
    windows sized so that even an hour of audio keeps only a few thousand of them. */
class LevelEnvelope
{
public:
    static constexpr int maximumWindows = 8192;
    static constexpr int minimumWindowSize = 16;

    /** Starts over for a stream of about `expectedLength` samples. */
    void reset (juce::int64 expectedLength);

    void add (const float* const* channels, int numChannels, int start, int count);

    juce::int64 getLength() const noexcept { return length; }
    float getPeak() const noexcept { return peak; }
    double getRms() const noexcept;
    /** Values that were not finite numbers (NaN or infinite); the levels leave them out. */
    juce::int64 getNonFiniteCount() const noexcept { return nonFinite; }

    int getWindowSize() const noexcept { return windowSize; }
    /** The largest magnitude in each window; the last window may be partial. */
    const std::vector<float>& getWindowPeaks() const noexcept { return windowPeaks; }

private:
    int windowSize = minimumWindowSize;
    juce::int64 length = 0;
    juce::int64 valuesSummed = 0;
    juce::int64 nonFinite = 0;
    double sumOfSquares = 0.0;
    float peak = 0.0f;
    std::vector<float> windowPeaks;
};
} // namespace KLV::Render
