/*
 * Turns the host's gain-reduction readings into decibels and reduces them to a deepest figure and
 * an average.
 */
#include "RenderTrace.h"

#include <cmath>

namespace KLV::Render
{
namespace
{
    constexpr double deepestGainReduction = 120.0;
}

double gainReductionDecibels (float hostReading)
{
    const double remainingGain = 1.0 - (double) juce::jlimit (0.0f, 1.0f, hostReading);
    if (remainingGain <= 0.0)
        return deepestGainReduction;
    // The reading is the fraction of gain removed: 0.5 leaves 0.5, about 6.02 dB. A full reading,
    // or any result past 120 dB, is held at 120 dB.
    const double reduction = -20.0 * std::log10 (remainingGain);
    return reduction > 0.0 ? juce::jmin (deepestGainReduction, reduction) : 0.0;
}

double RenderTrace::maximumGainReductionDecibels() const
{
    double deepest = 0.0;
    for (const auto& r : readings)
        deepest = juce::jmax (deepest, gainReductionDecibels (r.hostReading));
    return deepest;
}

double RenderTrace::averageGainReductionDecibels() const
{
    if (readings.empty())
        return 0.0;
    double sum = 0.0;
    for (const auto& r : readings)
        sum += gainReductionDecibels (r.hostReading);
    return sum / (double) readings.size();
}
} // namespace KLV::Render
