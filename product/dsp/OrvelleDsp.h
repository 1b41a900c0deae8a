#pragma once

#include "BaseDsp.h"
#include "ChannelLanes.h"
#include "CircularBuffer.h"
#include "FilterSection.h"
#include "KnobTaper.h"
#include "NeedleFilter.h"
#include "OrvelleParameters.h"
#include "OversamplingFilters.h"
#include "Sidechain.h"

#include <array>
#include <atomic>
#include <memory>

namespace KLV
{
namespace Testing
{
    struct OrvelleDspProbe;
}

/** The leveling amplifier: an input stage that loses low frequencies at high level, an
    oversampled core in which a fed-back sidechain drives the conductance of a variable
    resistor inside a resistive attenuator (one gain for all channels) followed by a
    saturating amplifier stage per channel, an output stage like the input stage, and a
    POWER crossfade against the dry signal delayed by the engine's latency. */
class OrvelleDsp final : public BaseDsp
{
public:
    static constexpr int maxChannels = 8;
    static constexpr int latency = 32;
    static constexpr int shaperOrder = Sidechain::shaperOrder; // both waveshapers are of order 7

    // Knob positions 0 to 10 of the two potentiometers.
    static constexpr PotTaper gainTaper { 0, 0.005, 0.041, 0.077, 0.113, 0.149, 0.288, 0.51, 0.75, 0.98, 1 };
    static constexpr PotTaper peakReductionTaper { 0.001, 0.011, 0.035, 0.068, 0.101, 0.143, 0.258, 0.479, 0.703, 0.909, 1 };

    // Gain and node factor of the attenuator at rest (no cell conductance, 0 Ohm mode resistance).
    static constexpr double restingGain = 0.41917114837000891;
    // The needle's gain-reduction source at rest: 1.70595 times the resting gain.
    static constexpr double restingMeter = 0.71508502056181678;

    explicit OrvelleDsp (BaseProcessor& owner);

    void prepareToPlay (double sampleRate, int blockSize, int numInputChannels, int numOutputChannels) override;
    void releaseResources() override {}
    void parameterChanged (int index, float value) override;
    void processFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    void processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs) override;
    void processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs) override;
    double getMeterValue (int index) override;
    double getHostMeterValue (int index) override;
    void startAtTargets() noexcept override;

    static double setGain (float value) noexcept { return applyTaper (gainTaper, value); }
    static double setPeakReduction (float value) noexcept { return applyTaper (peakReductionTaper, value); }

private:
    friend struct Testing::OrvelleDspProbe;

    /** True when every piece of state that carries from sample to sample is a finite number. */
    bool isStateFinite() const noexcept;

    /** One base-rate sample on its way into the core, for channel groups of Width lanes. */
    template <int Width>
    struct InputFrame
    {
        static constexpr size_t maxGroups = maxChannels / Width;
        std::array<std::array<Lanes<Width>, OversamplingFilters::maxFactor>, maxGroups> up;
        std::array<const double*, maxGroups> history;
        std::array<double, maxChannels> dry;
        std::array<double, OversamplingFilters::maxFactor> sidechainSum;
        double inputMeter;
    };

    /** Input stage of one sample: dry delay, input meter, saturation, into the interpolator. */
    template <int Width, typename Sample>
    void enterSample (const Sample* const* inputs, int index, int numGroups, InputFrame<Width>& frame) noexcept;
    /** Sub-sample `phase` of every channel, and its share of the sidechain sum. */
    template <int Width>
    void interpolatePhase (InputFrame<Width>& frame, int phase, int numGroups, double channelShare) noexcept;

    template <typename Sample>
    void process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
    /** The processing for a channel count fixed at compile time (1 or 2, the two channels
        of a stereo pair then run as the two lanes of one vector), or 0 for any count up to
        maxChannels, one channel after the other. */
    template <int FixedChannels, typename Sample>
    void processChannels (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;
    template <typename Sample>
    void processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept;

    void design (double sampleRate);
    void resetState();
    int activeChannels() const noexcept;

    using ChannelValues = std::array<double, maxChannels>;

    std::atomic<bool> powerOn { true };
    size_t numSmoothed = 4;
    double smoothingCoeff = 0.0;
    std::array<double, 4> smoothedValues {};
    std::array<double, 4> targetValues {};
    double invSampleRate = 0.0;
    double attenuatorGain = restingGain;
    double sidechainTap = restingGain;
    double inputGain = 0.69183097091893642;
    double outputGain = 4.0271703432545909;
    double inputIntegratorScale = 72.511915370291248;
    double outputIntegratorScale = 12.610767890485436;
    double integratorLeak = 0.0;
    ChannelValues inputIntegrator {}, outputIntegrator {};
    DSP::FilterSection dcBlocker;
    ChannelValues inputDcState {}, outputDcState {};
    int oversampling = 1;
    OversamplingFilters filters;
    std::unique_ptr<DSP::CircularBuffer> upsamplerHistory, downsamplerHistory, dryDelay;
    DSP::FilterSection audioInputCoupling;
    ChannelValues audioInputCouplingState {};
    std::array<double, shaperOrder + 1> audioShaper {};
    double audioShaperLow = 0.0, audioShaperHigh = 0.0;
    DSP::FilterSection audioOutputCoupling;
    ChannelValues audioOutputCouplingState {};
    Sidechain sidechain;
    NeedleFilter meterFilter;
    std::atomic<double> meterValue { restingMeter };
    int meterSource = 1;
};
} // namespace KLV
