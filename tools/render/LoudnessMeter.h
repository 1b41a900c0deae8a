#pragma once

#include "LoudnessRange.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>
#include <vector>

namespace KLV::Render
{
/** Loudness as broadcasters deliver to it: integrated loudness in LUFS, loudness range in LU
    and true peak in dBTP. Minus infinity where there is nothing to measure (silence, or less
    audio than a measurement needs). */
struct LoudnessFigures
{
    double integratedLufs = -std::numeric_limits<double>::infinity();
    double rangeLu = 0.0;
    double truePeakDbtp = -std::numeric_limits<double>::infinity();
    // The loudest 400 ms and 3 s windows, read every tenth of a second.
    double maxMomentaryLufs = -std::numeric_limits<double>::infinity();
    double maxShortTermLufs = -std::numeric_limits<double>::infinity();
};

/** Measures one stream of audio after ITU-R BS.1770 and EBU R128 (K-weighting, the 400 ms
    gated blocks of the integrated loudness, true peak from four times oversampling). Its
    short-term loudness (the last 3 s) is read every tenth of a second, for the loudness
    range once a whole window has passed, and for the plot. */
class LoudnessMeter
{
public:
    static constexpr double traceStepSeconds = 0.1;

    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter (LoudnessMeter&&) noexcept;
    LoudnessMeter& operator= (LoudnessMeter&&) noexcept;

    /** Starts over; false when the meter cannot measure this rate or channel count. */
    bool reset (int numChannels, double sampleRate);

    /** Samples that are not finite numbers count as silence, as the processor takes them. */
    void add (const float* const* channels, int numChannels, int start, int count);

    LoudnessFigures getFigures() const;

    /** Short-term loudness (the last 3 s) in LUFS at every `traceStepSeconds`, the first
        after one step; minus infinity where it is silent. */
    const std::vector<float>& getShortTermTrace() const noexcept { return shortTerm; }

private:
    struct Measurement; // the library's state

    void addFrames (const float* const* channels, int start, int count);

    std::unique_ptr<Measurement> state;
    int channelCount = 0;
    juce::int64 traceStep = 0, untilNextPoint = 0, untilWholeWindow = 0;
    std::vector<float> interleaved, shortTerm;
    LoudnessRange range;
    double maxMomentary = 0.0, maxShortTerm = 0.0;
};
} // namespace KLV::Render
