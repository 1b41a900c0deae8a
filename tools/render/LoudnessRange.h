#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace KLV::Render
{
/** The loudness range of EBU Tech 3342: the spread between the 10th and the 95th percentile
    of the short-term loudness (3 s windows, taken at least ten times a second) of the windows
    above -70 LUFS and no more than 20 LU below their mean power. The readings are kept in
    steps of 0.01 LU, so its memory does not grow with the length of the audio. */
class LoudnessRange
{
public:
    LoudnessRange();

    void clear();

    /** One short-term reading in LUFS; minus infinity for silence. */
    void add (double shortTermLufs);

    /** In LU; 0 before any reading passes the gates. */
    double getRangeLu() const;

private:
    static constexpr double lowestLufs = -70.0, highestLufs = 30.0, stepsPerLu = 100.0;

    std::vector<juce::uint32> counts; // readings by 0.01 LU step from lowestLufs
    double powerSum = 0.0;            // of the readings above lowestLufs
    juce::int64 gatedCount = 0;

    double lufsOfStep (size_t step) const;
};
} // namespace KLV::Render
