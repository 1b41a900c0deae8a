#include "LoudnessRange.h"

#include <cmath>

namespace KLV::Render
{
namespace
{
    // The relative gate, and the percentiles whose distance is the range.
    constexpr double relativeGateLu = -20.0;
    constexpr double lowPercentile = 0.10, highPercentile = 0.95;

    double powerOf (double lufs) { return std::pow (10.0, lufs / 10.0); }
} // namespace

LoudnessRange::LoudnessRange()
{
    clear();
}

void LoudnessRange::clear()
{
    counts.assign ((size_t) ((highestLufs - lowestLufs) * stepsPerLu) + 1, 0);
    powerSum = 0.0;
    gatedCount = 0;
}

double LoudnessRange::lufsOfStep (size_t step) const
{
    return lowestLufs + ((double) step + 0.5) / stepsPerLu;
}

void LoudnessRange::add (double shortTermLufs)
{
    // The absolute gate takes windows that reach -70 LUFS; NaN and silence stay out.
    if (! (shortTermLufs >= lowestLufs))
        return;
    const double clamped = juce::jmin (shortTermLufs, highestLufs);
    ++counts[(size_t) ((clamped - lowestLufs) * stepsPerLu)];
    powerSum += powerOf (clamped);
    ++gatedCount;
}

double LoudnessRange::getRangeLu() const
{
    if (gatedCount == 0)
        return 0.0;

    const double threshold = 10.0 * std::log10 (powerSum / (double) gatedCount) + relativeGateLu;
    const auto first = (size_t) juce::jlimit (0.0, (double) counts.size() - 1.0, std::floor ((threshold - lowestLufs) * stepsPerLu));
    juce::int64 kept = 0;
    for (size_t step = first; step < counts.size(); ++step)
        kept += counts[step];
    if (kept == 0)
        return 0.0;

    // The reading at a percentile: the one at that fraction of the count (rounded, from 1)
    // in the readings sorted from the quietest, so the lowest that many readings reach.
    const auto atPercentile = [&] (double percentile)
    {
        const auto rank = juce::jmax ((juce::int64) 1, (juce::int64) std::llround ((double) kept * percentile));
        juce::int64 upTo = 0;
        for (size_t step = first; step < counts.size(); ++step)
        {
            upTo += counts[step];
            if (upTo >= rank)
                return lufsOfStep (step);
        }
        return lufsOfStep (counts.size() - 1);
    };
    return atPercentile (highPercentile) - atPercentile (lowPercentile);
}
} // namespace KLV::Render
