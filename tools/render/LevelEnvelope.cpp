/*
 * Accumulates peak, RMS and a windowed peak envelope of multichannel float audio as blocks arrive.
 * reset fixes the window size from the expected length and must come before add. add splits each
 * block at window edges, so every window's peak covers the same samples whatever the block size.
 */
#include "LevelEnvelope.h"

#include <cmath>
#include <limits>

namespace KLV::Render
{
void LevelEnvelope::reset (juce::int64 expectedLength)
{
    // Ceiling division, then at least minimumWindowSize: an expected 48,000,000 samples gives 5860
    // per window, keeping the count near maximumWindows, while a length of 0 gives 16.
    const auto perWindow = (expectedLength + maximumWindows - 1) / maximumWindows;
    windowSize = (int) juce::jmax ((juce::int64) minimumWindowSize, perWindow);
    length = 0;
    valuesSummed = 0;
    nonFinite = 0;
    sumOfSquares = 0.0;
    peak = 0.0f;
    windowPeaks.clear();
    windowPeaks.reserve ((size_t) (expectedLength / windowSize + 2));
}

void LevelEnvelope::add (const float* const* channels, int numChannels, int start, int count)
{
    int done = 0;
    while (done < count)
    {
        // A window opens when the samples counted so far are a multiple of windowSize; its peak
        // starts at 0.
        const int inWindow = (int) (length % windowSize);
        if (inWindow == 0)
            windowPeaks.push_back (0.0f);

        const int n = juce::jmin (count - done, windowSize - inWindow);
        float windowPeak = windowPeaks.back();
        double squares = 0.0;
        for (int c = 0; c < numChannels; ++c)
        {
            const float* x = channels[c] + start + done;
            for (int i = 0; i < n; ++i)
            {
                // The processor takes a value that is not a finite number (NaN or infinite) as
                // silence; so do the levels. Written without a branch, as it runs for every sample.
                const float magnitude = std::abs (x[i]);
                // NaN compares false and infinity exceeds the largest float, so both are counted
                // as non-finite.
                const bool finite = magnitude <= std::numeric_limits<float>::max();
                nonFinite += finite ? 0 : 1;
                const float level = finite ? magnitude : 0.0f;
                windowPeak = juce::jmax (windowPeak, level);
                squares += (double) level * (double) level;
            }
        }

        windowPeaks.back() = windowPeak;
        peak = juce::jmax (peak, windowPeak);
        sumOfSquares += squares;
        // Counts values over all channels, so the RMS is taken over every channel's samples
        // together.
        valuesSummed += (juce::int64) n * numChannels;
        length += n;
        done += n;
    }
}

double LevelEnvelope::getRms() const noexcept
{
    return valuesSummed > 0 ? std::sqrt (sumOfSquares / (double) valuesSummed) : 0.0;
}
} // namespace KLV::Render
