/*
 * Runs the leveling amplifier one base-rate sample at a time around an oversampled core. Each
 * input sample is cleared of non-finite values and sent into a dry delay of the reported latency.
 * It is also passed through a low-frequency saturator and pushed into the interpolator's history.
 * In each oversampled phase the shared sidechain steps on the channels' mean, its attenuator gain
 * is applied, and coupling filters and a polynomial shaper run. The phases are then written to the
 * decimator's history, where a later sample decimates them, saturates them again and mixes them
 * with the dry signal. prepareToPlay must run before processing, and parameterChanged only sets
 * targets that the loop glides toward.
 */
#include "OrvelleDsp.h"

#include "Attenuator.h"
#include "ChebyWaveshaper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KLV
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Harmonic amplitudes (T0 ... T7) of the amplifier stage and of the sidechain stage.
    constexpr std::array<double, 8> AUDIO_HARMONICS { 0, 7.9432823472428158, 0.0015135612484362072, -0.0005623413251903491,
                                                      0.00048977881936844566, -0.0001122018454301963, 0.00020417379446695296,
                                                      -0.00025703957827688648 };
    constexpr std::array<double, 8> SIDECHAIN_HARMONICS { 0, 5.1880003892896118, 0.018407720014689544, -0.0050699070827470447,
                                                          0.00081283051616409948, -0.00058884365535558894, 0.00010592537251772886,
                                                          -0.00010964781961431839 };
    constexpr double audioDrive = 2.0;
    constexpr double sidechainDrive = 0.43478260869565222; // 1 / 2.3

    // The sidechain's rational transfer curve, ascending powers.
    constexpr std::array<double, 4> NUMERCOEFFS { -1.92796116770017, 125.63707620085577, -432.42367810676507, 482.55739446528094 };
    // The numerator and denominator are copied into the sidechain by design(), lowest power first.
    constexpr std::array<double, 6> DENOMCOEFFS { 1, -3.3814916677362299, 3.11562224573448, -1.3960816752549601,
                                                  10.193947673190159, -7.4434530037855602 };

    constexpr double rp = 2178.2178217821784; // 2200 Ohm in parallel with 220 kOhm

    // The analogue level of a full-scale sample, and what a sample reads on the VU scale.
    constexpr double coreLevel = 8.7014298444349496;
    constexpr double meterScale = 5.5130595698999949;
    // The needle's gain-reduction source per unit of attenuator gain.
    constexpr double meterGainScale = 1.70595;

    // These slots hold power, gain factor, peak reduction and mode resistance, the same slots that
    // parameterChanged writes. A mode resistance of 0 is Compress.
    constexpr std::array<double, 4> defaultTargets { 1.0, 0.053599999785423277, 0.001, 0.0 };
    // Limit sets slot 3 to this value, and the 50 ms smoothing makes a mode change glide rather
    // than jump.
    constexpr double limitModeResistance = 1300.0;

    // Silent steady states of the filters at an oversampled rate of 176 400 Hz.
    constexpr std::array<double, 2> silentSidechainBand { 0.30950332403344055, 0.30950332403426356 };
    // resetState loads these filter states instead of zero.
    constexpr double silentSidechainShelf = 0.039458414200141248;
    constexpr double silentSidechainCoupling = 0.0096911444310630052;
    constexpr double silentAudioOutputCoupling = 0.0012278982162481757;

    // Samples that are not numbers, or infinite, enter as silence.
    inline double finiteOrSilence (double x) noexcept { return std::isfinite (x) ? x : 0.0; }

    /** A first-order section on every lane of a channel group (transposed direct form II). */
    template <int Width>
    inline Lanes<Width> runFirstOrder (const DSP::FilterSection& f, Lanes<Width> u, Lanes<Width>& z) noexcept
    {
        const Lanes<Width> y = f.b0 * u + z;
        // The state carries b1·u − a1·y to the next sample, so each lane needs only one stored
        // value.
        z = f.b1 * u - f.a1 * y;
        return y;
    }

    /** The low-frequency saturation of the input and output stages: a leaky integrator of the
        stage's output drives a factor 1 - s^4 that takes level away as it nears full charge.
        `integrator` and `dcState` point at the group's first channel. */
    template <int Width>
    inline Lanes<Width> saturate (Lanes<Width> x, double* integrator, double* dcState, const DSP::FilterSection& dcBlocker,
                                  double invSampleRate, double integratorScale, double leak) noexcept
    {
        using V = Lanes<Width>;
        const V s = V::load (integrator);
        // With s = 0.5 the factor is 1 − 0.0625 = 0.9375. At s = ±1 the stage passes nothing.
        const V u = (1.0 - (s * s) * (s * s)) * x;
        V z = V::load (dcState);
        const V y = runFirstOrder (dcBlocker, u, z);
        z.store (dcState);
        // The integrator adds y·scale/fs and loses the fraction leak of itself each sample. The
        // clamp to ±1 keeps 1 − s⁴ from going negative.
        clamp (((invSampleRate * y) * integratorScale - leak * s) + s, -1.0, 1.0).store (integrator);
        return y;
    }

    /** The samples of channels first ... first + Width - 1 at `index`, widened to double. */
    template <int Width, typename Sample>
    inline Lanes<Width> readChannels (const Sample* const* channels, int first, int index) noexcept
    {
        double values[(size_t) Width];
        for (int lane = 0; lane < Width; ++lane)
            values[lane] = (double) channels[first + lane][index];
        return Lanes<Width>::load (values);
    }

    // The oversampler's histories keep one ring per channel, except for a stereo pair: its
    // two channels share one ring in which they sit side by side, frame by frame, so the
    // interpolator and the decimator read both channels with every load.
    inline int historyRings (int numChannels) noexcept { return numChannels == 2 ? 1 : numChannels; }
    // A stereo pair gets one ring of frames two values wide, and any other count gets one ring per
    // channel of width 1.
    inline int historyFrameWidth (int numChannels) noexcept { return numChannels == 2 ? 2 : 1; }

    /** Stores one frame and returns the ring's frames oldest first, the new one last. */
    template <int Width>
    inline const double* pushFrame (DSP::CircularBuffer& ring, int group, Lanes<Width> x) noexcept
    {
        // Only the last lane goes through push, which returns the window, so every lane of the
        // frame is already stored when that pointer comes back.
        for (int lane = 0; lane + 1 < Width; ++lane)
            ring.write (group, x[lane]);
        return ring.push (group, x[Width - 1]);
    }

    template <int Width>
    inline void writeFrame (DSP::CircularBuffer& ring, int group, Lanes<Width> x) noexcept
    {
        // Nothing is returned here because the decimator reads its ring later through frameWindow.
        for (int lane = 0; lane < Width; ++lane)
            ring.write (group, x[lane]);
    }

    /** The frames in the order CircularBuffer::window gives a single channel's samples:
        the oldest last, before it the newest, and so on backwards. */
    template <int Width>
    inline const double* frameWindow (const DSP::CircularBuffer& ring, int group) noexcept
    {
        return ring.window (group) + (Width - 1);
    }

    inline double takeLouder (double current, double candidate) noexcept
    {
        // This keeps the signed value with the larger magnitude, and a tie keeps current. For
        // example, current −0.3 and candidate 0.2 give −0.3.
        return std::abs (candidate) > std::abs (current) ? candidate : current;
    }
} // namespace

OrvelleDsp::OrvelleDsp (BaseProcessor& owner)
    : BaseDsp (owner),
      targetValues (defaultTargets),
      upsamplerHistory (std::make_unique<DSP::CircularBuffer>()),
      downsamplerHistory (std::make_unique<DSP::CircularBuffer>()),
      dryDelay (std::make_unique<DSP::CircularBuffer>())
{
    // dryDelay is sized to this same latency in prepareToPlay, so the dry signal stays aligned
    // with the wet one.
    latencySamples = latency;
    // Starting at the targets means the first block does not glide up from zero.
    smoothedValues = targetValues;
}

void OrvelleDsp::prepareToPlay (double rate, int newBlockSize, int numIn, int numOut)
{
    // The processor decides what counts as a new set-up and gives us its stored rate again
    // when nothing changed, so any difference here is a change.
    const bool unchanged = sampleRate != 0.0 && rate == sampleRate
                        && numIn == numInputChannels && numOut == numOutputChannels && newBlockSize == blockSize;

    // A real change also resets power to on, the targets to their defaults and the meter source to
    // gain reduction, overwriting values from earlier parameterChanged calls.
    if (! unchanged)
    {
        sampleRate = rate;
        blockSize = newBlockSize;
        numInputChannels = numIn;
        numOutputChannels = numOut;
        design (rate);

        const int n = std::max (0, std::min (numIn, numOut));
        // For n = 2 each history is one ring twice the filter length. For n = 3 it is three rings
        // of the plain length.
        const int width = historyFrameWidth (n);
        DSP::CircularBuffer::realloc (upsamplerHistory, historyRings (n), width * OversamplingFilters::upsamplerLength);
        DSP::CircularBuffer::realloc (downsamplerHistory, historyRings (n), width * filters.downsamplerLength);
        DSP::CircularBuffer::realloc (dryDelay, n, latency);

        powerOn.store (true, std::memory_order_relaxed);
        targetValues = defaultTargets;
        meterSource = 1;
    }

    // The state is reset even when nothing changed, so every prepare starts from silence.
    resetState();
}

void OrvelleDsp::design (double fs)
{
    // At 48 kHz this is 1 − exp(−1/2400) ≈ 0.000417 per sample.
    smoothingCoeff = 1.0 - std::exp (-1.0 / (0.05 * fs)); // 50 ms
    numSmoothed = 4;
    // 44.1 kHz runs at 4× (176.4 kHz), 96 kHz at 2× (192 kHz), and 192 kHz at 1×.
    oversampling = fs < 50000.0 ? 4 : (fs < 100000.0 ? 2 : 1);
    filters.design (oversampling);
    invSampleRate = 1.0 / fs;

    const double r = oversampling * fs;
    inputGain = 0.69183097091893642;
    outputGain = 4.0271703432545909;
    integratorLeak = 1.0 - std::exp (-1.0 / (5.0 * fs)); // 5 s

    // Designed at the oversampled rate but run at the base rate, so its corner there is 2.53 Hz / L.
    dcBlocker = DSP::FilterSection::highPass (2.53, r, 1.0);
    inputIntegratorScale = 72.511915370291248;
    outputIntegratorScale = 12.610767890485436;

    audioInputCoupling = DSP::FilterSection::highPass (3.2845927786997282, r, 0.99886492622020429);
    DSP::chebyWaveshaper (shaperOrder, audioShaper.data(), AUDIO_HARMONICS.data(), audioDrive);
    // The clamp in processChannels keeps the shaper's input inside the bounds chebyLimits returns
    // for this polynomial.
    DSP::chebyLimits (shaperOrder, audioShaper.data(), &audioShaperLow, &audioShaperHigh);
    audioOutputCoupling = DSP::FilterSection::highPass (2.6525823848649219, r, 1.0);

    auto& sc = sidechain;
    const double sidechainInputCorner = 41.067595093879738;
    sc.sidechainInputCoupling = DSP::FilterSection::highPass (sidechainInputCorner, r, 1.0);
    DSP::chebyWaveshaper (shaperOrder, sc.sidechainShaper.data(), SIDECHAIN_HARMONICS.data(), sidechainDrive);
    DSP::chebyLimits (shaperOrder, sc.sidechainShaper.data(), &sc.sidechainShaperLow, &sc.sidechainShaperHigh);
    sc.sidechainShelf = DSP::FilterSection::highShelf (3455.3830458509628, r, 3.3665407076605973);

    // 10 uF into rp + 1800 Ohm, with the divider's loss as pass-band gain.
    const double couplingCorner = 1.0 / ((rp + 1800.0) * 2.0 * pi * 0.00001);
    sc.sidechainCoupling = DSP::FilterSection::highPass (couplingCorner, r, rp / (1800.0 + rp));

    sc.curveNumerator = NUMERCOEFFS;
    sc.curveDenominator = DENOMCOEFFS;
    sc.curveLow = -0.591838;
    sc.curveHigh = 0.433968;

    sc.sidechainBand = DSP::FilterSection::cascade (DSP::FilterSection::lowPass (10610.32953945969, r),
                                                    DSP::FilterSection::highPass (3.1415926535897936, r, 1.0));
    sc.driveKnee = 40.0;
    sc.driveScale = 0.30740852297878796;
    sc.darkConductance = 3.7735849056603772e-07;
    // Dividing by the oversampled rate scales each rate to a single sidechain step.
    sc.conductanceRates = { 105.9 / r, -82742.0 / r };

    // The needle filter is designed at the base rate because it steps once per base-rate sample.
    meterFilter.section = NeedleFilter::design (fs);
}

void OrvelleDsp::startAtTargets() noexcept
{
    std::copy_n (targetValues.begin(), numSmoothed, smoothedValues.begin());
}

void OrvelleDsp::resetState()
{
    // After a reset the smoothed values jump to their targets instead of gliding.
    startAtTargets();

    upsamplerHistory->clear();
    downsamplerHistory->clear();
    dryDelay->clear();

    sidechain.sidechainBandState = silentSidechainBand;
    sidechain.cellConductance = 0.0;
    // Gain and tap restart at restingGain, so the host meter reads 0 until the sidechain acts.
    attenuatorGain = sidechainTap = restingGain;

    // Only the gain-reduction source (1) has a resting reading. Input and output start at 0.
    const double meterStart = meterSource == 1 ? restingMeter : 0.0;
    meterValue.store (meterStart, std::memory_order_relaxed);
    meterFilter.reset (meterStart);

    sidechain.sidechainInputCouplingState = 0.0;
    sidechain.sidechainShelfState = silentSidechainShelf;
    sidechain.sidechainCouplingState = silentSidechainCoupling;

    // Channels beyond activeChannels() keep whatever state they held.
    for (int c = 0; c < activeChannels(); ++c)
    {
        audioInputCouplingState[(size_t) c] = 0.0;
        audioOutputCouplingState[(size_t) c] = silentAudioOutputCoupling;
        inputDcState[(size_t) c] = 0.0;
        inputIntegrator[(size_t) c] = 0.0;
        outputDcState[(size_t) c] = 0.0;
        outputIntegrator[(size_t) c] = 0.0;
    }
}

int OrvelleDsp::activeChannels() const noexcept
{
    // For example, 8 inputs and 2 outputs give 2. The result is capped at maxChannels and never
    // goes below 0.
    return std::clamp (std::min (numInputChannels, numOutputChannels), 0, maxChannels);
}

void OrvelleDsp::parameterChanged (int index, float value)
{
    switch (index)
    {
        case powerParameter:
        {
            const bool on = value > 0.5f;
            powerOn.store (on, std::memory_order_relaxed);
            targetValues[0] = on ? 1.0 : 0.0;
            break;
        }
        case gainParameter: targetValues[1] = setGain (value); break;
        case peakReductionParameter: targetValues[2] = setPeakReduction (value); break;
        case modeParameter: targetValues[3] = value > 0.5f ? limitModeResistance : 0.0; break;
        case vuLevelParameter:
        {
            // Choice 0 "Output", 1 "GainRed", 2 "Input" select sources 2, 1 and 0.
            const int choice = value >= 1.0f ? (value >= 3.0f ? 3 : (int) value) : 0;
            meterSource = choice > 2 ? 0 : 2 - choice;
            break;
        }
        default: break;
    }
}

void OrvelleDsp::processFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    process (numSamples, inputs, outputs);
}

void OrvelleDsp::processDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    process (numSamples, inputs, outputs);
}

void OrvelleDsp::processBypassedFloat (int numSamples, const float* const* inputs, float* const* outputs)
{
    processBypassed (numSamples, inputs, outputs);
}

void OrvelleDsp::processBypassedDouble (int numSamples, const double* const* inputs, double* const* outputs)
{
    processBypassed (numSamples, inputs, outputs);
}

template <int Width, typename Sample>
inline void OrvelleDsp::enterSample (const Sample* const* inputs, int index, int numGroups, InputFrame<Width>& frame) noexcept
{
    // Each frame is reused every other sample, so its sums restart here.
    frame.inputMeter = 0.0;
    frame.sidechainSum.fill (0.0);

    for (int g = 0; g < numGroups; ++g)
    {
        const int first = g * Width;
        // Non-finite lanes become 0 before either the dry or the wet path sees them.
        const auto x = finiteOrSilence (readChannels<Width> (inputs, first, index));
        for (int lane = 0; lane < Width; ++lane)
        {
            frame.dry[(size_t) (first + lane)] = dryDelay->pushAndRead (first + lane, x[lane]);
            frame.inputMeter = takeLouder (frame.inputMeter, meterScale * x[lane]);
        }

        const auto y = saturate (x, &inputIntegrator[(size_t) first], &inputDcState[(size_t) first], dcBlocker,
                                 invSampleRate, inputIntegratorScale, integratorLeak);
        // The returned window stays in the frame for interpolatePhase to read once per phase.
        frame.history[(size_t) g] = pushFrame (*upsamplerHistory, g, (y * inputGain) * coreLevel);
    }
}

template <int Width>
inline void OrvelleDsp::interpolatePhase (InputFrame<Width>& frame, int phase, int numGroups, double channelShare) noexcept
{
    const auto j = (size_t) phase;
    for (size_t g = 0; g < (size_t) numGroups; ++g)
    {
        // Each phase takes its own branch of the interpolation filter against the same history.
        const auto up = dotFrames<Width> (filters.reversedUpsampler<Width> (phase), frame.history[g], OversamplingFilters::upsamplerLength);
        frame.up[g][j] = up;
        for (int lane = 0; lane < Width; ++lane)
            frame.sidechainSum[j] += up[lane] * channelShare;
    }
}

template <typename Sample>
void OrvelleDsp::process (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (numSamples <= 0)
        return;

    // One and two channels get a fixed lane width. Any other count, including 0, runs as
    // single-channel groups.
    switch (activeChannels())
    {
        case 1: processChannels<1> (numSamples, inputs, outputs); break;
        case 2: processChannels<2> (numSamples, inputs, outputs); break;
        default: processChannels<0> (numSamples, inputs, outputs); break;
    }
}

template <int FixedChannels, typename Sample>
void OrvelleDsp::processChannels (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    constexpr int width = FixedChannels == 2 ? 2 : 1;
    using V = Lanes<width>;
    using Frame = InputFrame<width>;

    const int n = FixedChannels != 0 ? FixedChannels : activeChannels();
    const int groups = FixedChannels != 0 ? 1 : n;
    const int factor = oversampling;
    // With no channels the share is 0, which avoids a division by zero.
    const double channelShare = n > 0 ? 1.0 / n : 0.0;
    const int sliceLength = filters.downsamplerLength / factor;
    // For example, a length of 97 at factor 4 gives three slices of 24 and a last slice of 25.
    const int lastSliceLength = filters.downsamplerLength - sliceLength * (factor - 1);

    // The sidechain is one long chain of dependent arithmetic per oversampled step. Nothing
    // in the input stage, the interpolator or the decimator's sum depends on it, so the
    // next sample's input and this sample's decimation are computed beside it, where the
    // processor has idle units while the chain waits on its own results.
    std::array<Frame, 2> frames;
    // Sample 0 is prepared before the loop, and each pass then prepares sample i + 1. Input i is
    // therefore always read before output i is written, which also holds for in-place buffers.
    enterSample (inputs, 0, groups, frames[0]);
    for (int j = 0; j < factor; ++j)
        interpolatePhase (frames[0], j, groups, channelShare);

    for (int i = 0; i < numSamples; ++i)
    {
        // The two frames swap roles each sample: current was filled during the previous pass.
        auto& current = frames[(size_t) (i & 1)];
        auto& next = frames[(size_t) ((i + 1) & 1)];
        const bool hasNext = i + 1 < numSamples;

        // A one-pole glide of every smoothed slot toward its target, once per base-rate sample.
        for (size_t s = 0; s < numSmoothed; ++s)
            smoothedValues[s] += (targetValues[s] - smoothedValues[s]) * smoothingCoeff;

        const double power = smoothedValues[0];
        const double gainFactor = smoothedValues[1];
        const double peakReduction = smoothedValues[2];
        const double modeResistance = smoothedValues[3];

        if (hasNext)
            enterSample (inputs, i + 1, groups, next);

        // The decimator's sum in L slices of its taps: short independent sums, joined at the end.
        std::array<V, Frame::maxGroups> decimated;
        for (int g = 0; g < groups; ++g)
        {
            // The window is read before this sample's phases are written further down, so it
            // covers frames only up to the previous sample.
            const double* window = frameWindow<width> (*downsamplerHistory, g);
            V sum (0.0);
            for (int slice = 0; slice < factor; ++slice)
            {
                const int offset = slice * sliceLength;
                sum = sum + dotFrames<width> (filters.reversedDownsampler<width>() + offset * width, window + offset * width,
                                              slice + 1 < factor ? sliceLength : lastSliceLength);
            }
            decimated[(size_t) g] = sum;
        }

        std::array<std::array<V, OversamplingFilters::maxFactor>, Frame::maxGroups> processed;
        double tap = sidechainTap;
        double gain = attenuatorGain;
        double smallestGain = 1.0;

        for (int j = 0; j < factor; ++j)
        {
            // The sidechain sees the channel mean scaled by peak reduction. Its tap output k is
            // fed back into the next step.
            const auto gains = sidechain.step (current.sidechainSum[(size_t) j] * peakReduction, tap, modeResistance);
            gain = gains.g;
            tap = gains.k;
            // The meter keeps the deepest reduction of the phases. Readings above 1 are capped at
            // 1, because the minimum starts at 1.0.
            smallestGain = std::min (smallestGain, meterGainScale * gain);

            for (int g = 0; g < groups; ++g)
            {
                const auto k = (size_t) (g * width);
                V inputCoupling = V::load (&audioInputCouplingState[k]);
                V outputCoupling = V::load (&audioOutputCouplingState[k]);

                const V a = (current.up[(size_t) g][(size_t) j] * gain) * gainFactor;
                const V b = clamp (runFirstOrder (audioInputCoupling, a, inputCoupling), audioShaperLow, audioShaperHigh);
                const V p = Sidechain::polynomial7 (audioShaper, b);
                processed[(size_t) g][(size_t) j] = runFirstOrder (audioOutputCoupling, p, outputCoupling);

                inputCoupling.store (&audioInputCouplingState[k]);
                outputCoupling.store (&audioOutputCouplingState[k]);
            }

            if (hasNext)
                interpolatePhase (next, j, groups, channelShare);
        }

        // The sidechain state is kept in locals during the phases and written back once per
        // sample.
        sidechainTap = tap;
        attenuatorGain = gain;

        double outputMeter = 0.0;
        for (int g = 0; g < groups; ++g)
        {
            const int first = g * width;
            for (int j = 0; j < factor; ++j)
                writeFrame (*downsamplerHistory, g, processed[(size_t) g][(size_t) j]);

            // This undoes the coreLevel scaling applied on entry.
            const V d = decimated[(size_t) g] / coreLevel;
            const V y = saturate (d, &outputIntegrator[(size_t) first], &outputDcState[(size_t) first], dcBlocker,
                                  invSampleRate, outputIntegratorScale, integratorLeak);
            const V wet = y * outputGain;
            const V dry = V::load (&current.dry[(size_t) first]);
            // A power of 1 gives the wet signal and 0 gives the dry one. Values in between, met
            // during the 50 ms glide, cross-fade linearly.
            const V out = (wet - dry) * power + dry;

            for (int lane = 0; lane < width; ++lane)
            {
                // The output meter reads the wet signal, whatever the power setting.
                outputMeter = takeLouder (outputMeter, wet[lane] * meterScale);
                outputs[first + lane][i] = (Sample) out[lane];
            }
        }

        const double meterSources[3] = { current.inputMeter, smallestGain, outputMeter };
        // Index 0 is input, 1 is the smallest gain and 2 is output, matching the mapping in
        // parameterChanged.
        meterValue.store (meterFilter.step (meterSources[meterSource]), std::memory_order_relaxed);
    }
}

template <typename Sample>
void OrvelleDsp::processBypassed (int numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    const int n = activeChannels();
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < n; ++c)
            outputs[c][i] = (Sample) dryDelay->pushAndRead (c, finiteOrSilence ((double) inputs[c][i]));
}

double OrvelleDsp::getMeterValue (int index)
{
    // The needle reads 0 while power is off or for any index other than 0.
    if (index != 0 || ! powerOn.load (std::memory_order_relaxed))
        return 0.0;

    double v = meterValue.load (std::memory_order_relaxed);
    // For example, 1.2 becomes 0.975 and 0.01 becomes 0.061.
    v = v >= 0.061 ? std::min (v, 0.975) : 0.061; // a value that is not a number rests at the left stop
    return (double) (float) v;
}

double OrvelleDsp::getHostMeterValue (int index)
{
    if (index != 0 || ! powerOn.load (std::memory_order_relaxed))
        return 0.0;

    // Resting gain reads 0. Half the resting gain reads 0.5.
    return (double) (1.0f - (float) (attenuatorGain / restingGain));
}

bool OrvelleDsp::isStateFinite() const noexcept
{
    // The fold is true only when every argument is finite.
    auto finite = [] (auto... values) { return (std::isfinite (values) && ...); };
    const auto& sc = sidechain;
    bool ok = finite (attenuatorGain, sidechainTap, sc.cellConductance, sc.sidechainInputCouplingState, sc.sidechainShelfState,
                      sc.sidechainCouplingState, sc.sidechainBandState[0], sc.sidechainBandState[1], meterFilter.x1, meterFilter.x2,
                      meterFilter.y1, meterFilter.y2, meterValue.load());
    for (int c = 0; c < activeChannels(); ++c)
    {
        const auto k = (size_t) c;
        ok = ok && finite (inputIntegrator[k], outputIntegrator[k], inputDcState[k], outputDcState[k],
                           audioInputCouplingState[k], audioOutputCouplingState[k]);
    }
    return ok;
}
} // namespace KLV
