/*
 * Converts host meter readings to decibels of gain reduction and keeps a bounded history of them.
 * `add` updates the exact count, sum and maximum. It then merges the reading into the last point
 * while that point's run is short. Otherwise it starts a new point, halving the points first when
 * `maximumPoints` are held.
 */
#include "GainReductionHistory.h"

#include "Decibels.h"

namespace KLV::Render
{
namespace
{
    constexpr double deepestGainReduction = 120.0;

    /** The deeper of two readings, at the time of the earlier. */
    GainReductionReading deeper (const GainReductionReading& earlier, const GainReductionReading& later)
    {
        // On a tie the earlier reading is kept; the time is always the earlier one's.
        auto kept = later.hostReading > earlier.hostReading ? later : earlier;
        kept.timeSeconds = earlier.timeSeconds;
        return kept;
    }
} // namespace

double gainReductionDecibels (float hostReading)
{
    // Clamped to 0..1. Example: a reading of 0.5 leaves 0.5 of the gain, about 6.02 dB of
    // reduction.
    const double remainingGain = 1.0 - (double) juce::jlimit (0.0f, 1.0f, hostReading);
    if (remainingGain <= 0.0)
        return deepestGainReduction;
    const double reduction = -toDecibels (remainingGain);
    // A reading of 0 gives 0 dB; any result is capped at 120 dB.
    return reduction > 0.0 ? juce::jmin (deepestGainReduction, reduction) : 0.0;
}

void GainReductionHistory::clear()
{
    points.clear();
    readingsPerPoint = 1;
    inLastPoint = 0;
    readings = 0;
    sumOfDecibels = 0.0;
    deepest = 0.0;
}

void GainReductionHistory::add (const GainReductionReading& reading)
{
    const double decibels = gainReductionDecibels (reading.hostReading);
    ++readings;
    sumOfDecibels += decibels;
    deepest = juce::jmax (deepest, decibels);

    // `inLastPoint` counts the readings merged into the last point.
    if (! points.empty() && inLastPoint < readingsPerPoint)
    {
        points.back() = deeper (points.back(), reading);
        ++inLastPoint;
        return;
    }
    // Example: with 8192 single-reading points, the next reading halves them to 4096 points of 2
    // readings each, then starts point 4097.
    if (points.size() == maximumPoints)
        halve();
    points.push_back (reading);
    inLastPoint = 1;
}

void GainReductionHistory::halve()
{
    // Every point is full here, so each pair becomes one full point of twice the run.
    for (size_t i = 0; i < points.size() / 2; ++i)
        points[i] = deeper (points[2 * i], points[2 * i + 1]);
    // `maximumPoints` is even, so no point is left unpaired.
    points.resize (points.size() / 2);
    readingsPerPoint *= 2;
}

double GainReductionHistory::averageDecibels() const noexcept
{
    return readings > 0 ? sumOfDecibels / (double) readings : 0.0;
}
} // namespace KLV::Render
