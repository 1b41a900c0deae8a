#pragma once

#include "OrvelleDspProbe.h"

#include <array>
#include <memory>

namespace KLV::Bench
{
/** The leveling amplifier written down the straightforward way: every stage as its formula,
    sample after sample and channel after channel, the attenuator resistor by resistor and the
    polynomials as sums of ascending powers. It is the yardstick the engine's speed is measured
    against. It takes its coefficients and starting states from a freshly prepared engine, so
    the two differ only in how the per-sample arithmetic is done, and agree to rounding. */
class LiteralLeveler
{
public:
    /** `prepared` must just have been prepared for `numChannels` in and out (at most 8). */
    LiteralLeveler (const OrvelleDsp& prepared, int numChannels);

    /** The raw parameter values as the engine's parameterChanged takes them. */
    void setGain (float value) noexcept { targets[1] = OrvelleDsp::setGain (value); }
    void setPeakReduction (float value) noexcept { targets[2] = OrvelleDsp::setPeakReduction (value); }
    void setPower (float value) noexcept { targets[0] = value > 0.5f ? 1.0 : 0.0; }
    void setMode (float value) noexcept { targets[3] = value > 0.5f ? 1300.0 : 0.0; }

    void process (int numSamples, float* const* channels) noexcept;
    void process (int numSamples, double* const* channels) noexcept;

    double getMeterValue() const noexcept { return meterValue; }

private:
    static constexpr size_t maxChannels = (size_t) OrvelleDsp::maxChannels;
    static constexpr size_t maxFactor = (size_t) OversamplingFilters::maxFactor;
    using PerChannel = std::array<double, maxChannels>;

    template <typename Sample>
    void run (int numSamples, Sample* const* channels) noexcept;
    /** Interpolates the newest input of channel c into its sub-samples. */
    void interpolate (size_t c, double v) noexcept;
    /** The attenuator's gain g and node factor k for the next sub-sample's sidechain input. */
    AttenuatorGains sidechainStep (double e0, double modeResistance) noexcept;
    double amplifierStage (size_t c, double a) noexcept;
    /** The decimator's output for channel c, then its new sub-samples stored. */
    double decimate (size_t c) noexcept;

    int numChannels;
    int factor;
    OversamplingFilters filters;
    Testing::OrvelleDspProbe::StageConstants stage;
    DSP::FilterSection dcBlocker, audioInputCoupling, audioOutputCoupling;
    std::array<double, OrvelleDsp::shaperOrder + 1> audioShaper;
    std::array<double, 2> audioShaperLimits;
    Sidechain sidechain;
    NeedleFilter meterFilter;
    double meterValue;
    int meterSource;

    std::array<double, 4> smoothed, targets;
    double attenuatorGain, sidechainTap;
    PerChannel inputIntegrator {}, inputDcState {}, outputIntegrator {}, outputDcState {};
    PerChannel inputCouplingState {}, outputCouplingState {};
    std::array<std::array<double, maxFactor>, maxChannels> up {}, processed {};
    std::unique_ptr<DSP::CircularBuffer> dryDelay, upsamplerHistory, downsamplerHistory;
};
} // namespace KLV::Bench
