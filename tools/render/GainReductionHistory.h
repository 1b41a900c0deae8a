#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace KLV::Render
{
/** What the host sees of the processor at the start of one block. */
struct GainReductionReading
{
    double timeSeconds = 0.0; // on the output file's time line
    float hostReading = 0.0f; // the "Gain Reduction" host meter, 0 at rest
    float needle = 0.0f;      // the VU needle's position, 0 to 1
};

/** The host reading falls linearly with the attenuator's gain (0 at rest, 0.5 at half the
    resting gain), so the gain reduction in decibels is that of 1 minus the reading. A
    reading of 1 (no gain left) is shown as 120 dB. */
double gainReductionDecibels (float hostReading);

/** The gain reduction of a whole render in memory that does not grow with it: the deepest and
    the average reading exactly, and for a picture at most `maximumPoints` points, each the
    deepest of an equal run of readings (the runs double in length whenever the points would
    pass the limit, so a short render keeps every reading). */
class GainReductionHistory
{
public:
    static constexpr size_t maximumPoints = 8192;

    void clear();
    void add (const GainReductionReading& reading);

    /** The points in time order, each at the time of the first reading of its run. */
    const std::vector<GainReductionReading>& getPoints() const noexcept { return points; }
    juce::int64 getNumReadings() const noexcept { return readings; }

    double maximumDecibels() const noexcept { return deepest; }
    double averageDecibels() const noexcept;

private:
    std::vector<GainReductionReading> points;
    size_t readingsPerPoint = 1, inLastPoint = 0;
    juce::int64 readings = 0;
    double sumOfDecibels = 0.0, deepest = 0.0;

    void halve();
};
} // namespace KLV::Render
