/*
 * Runs the leveling amplifier one sample at a time, in double precision, from coefficients and
 * starting states copied out of a prepared engine through the probe. Each sample first smooths the
 * four parameters, then runs every channel's input stage and interpolates it into `factor`
 * sub-samples, whose average over the channels drives the sidechain. For each sub-sample the
 * sidechain yields the attenuator gain g, which scales the audio through the amplifier stage, and
 * the node factor k, which scales the next sub-sample's sidechain input. The decimator and output
 * stage then bring each channel back to the base rate, where it is crossfaded with the delayed dry
 * input, and the meter filter steps on one of three level sources.
 */
#include "LiteralLeveler.h"

#include <algorithm>
#include <cmath>

namespace KLV::Bench
{
namespace
{
    using Probe = Testing::OrvelleDspProbe;

    // The interpolator's input is multiplied by coreLevel and the decimator's output divided by
    // it, so only the oversampled core runs at this level.
    constexpr double coreLevel = 8.7014298444349496;
    constexpr double meterScale = 5.5130595698999949;

    /** c[0] + c[1] y + ... + c[order] y^order, summed in ascending powers. */
    double ascendingPowers (const double* c, int order, double y) noexcept
    {
        // Example: c = {1, 2, 3}, order 2, y = 2 gives 1 + 2*2 + 3*4 = 17.
        double sum = 0.0, power = 1.0;
        for (int i = 0; i <= order; ++i)
        {
            sum += c[i] * power;
            power *= y;
        }
        return sum;
    }

    /** Takes a into the meter source m when its magnitude is larger, sign included. */
    void takeLouder (double& m, double a) noexcept
    {
        // The comparison is strict, so a tie keeps the earlier value; m = 0.5 and a = -0.7 give m
        // = -0.7.
        if (std::abs (a) > std::abs (m))
            m = a;
    }

    std::unique_ptr<DSP::CircularBuffer> delayLine (int numChannels, int length)
    {
        return std::make_unique<DSP::CircularBuffer> (numChannels, length);
    }
} // namespace

LiteralLeveler::LiteralLeveler (const OrvelleDsp& prepared, int channels)
    : numChannels (channels),
      factor (Probe::getOversampling (prepared)),
      filters (Probe::getOversamplingFilters (prepared)),
      stage (Probe::getStageConstants (prepared)),
      dcBlocker (Probe::getDcBlocker (prepared)),
      audioInputCoupling (Probe::getAudioInputCoupling (prepared)),
      audioOutputCoupling (Probe::getAudioOutputCoupling (prepared)),
      audioShaper (Probe::getAudioShaper (prepared)),
      audioShaperLimits (Probe::getAudioShaperLimits (prepared)),
      sidechain (Probe::getSidechain (prepared)),
      meterFilter (Probe::getMeterFilter (prepared)),
      meterValue (meterFilter.y1),
      meterSource (Probe::getMeterSource (prepared)),
      smoothed (Probe::getSmoothedValues (prepared)),
      targets (Probe::getTargetValues (prepared)),
      attenuatorGain (Probe::getAttenuatorGain (prepared)),
      sidechainTap (Probe::getSidechainTap (prepared)),
      dryDelay (delayLine (channels, OrvelleDsp::latency)),
      upsamplerHistory (delayLine (channels, OversamplingFilters::upsamplerLength)),
      downsamplerHistory (delayLine (channels, filters.downsamplerLength))
{
    // Only the output coupling's state is copied per channel; the other per-channel states start
    // at zero. `channels` must not exceed maxChannels, the fixed size of every per-channel array.
    for (int c = 0; c < channels; ++c)
        outputCouplingState[(size_t) c] = Probe::getAudioOutputCouplingState (prepared, c);
}

template <typename Sample>
void LiteralLeveler::run (int numSamples, Sample* const* channels) noexcept
{
    const auto n = (size_t) numChannels;
    for (int i = 0; i < numSamples; ++i)
    {
        // One-pole smoothing toward the targets: with coefficient 0.1, a value of 0 moving to a
        // target of 1 reads 0.1, then 0.19.
        for (size_t s = 0; s < smoothed.size(); ++s)
            smoothed[s] = smoothed[s] + (targets[s] - smoothed[s]) * stage.smoothingCoeff;
        // The slots follow the setters: 0 is POWER (0 or 1), 1 the gain, 2 the peak reduction, 3
        // the mode resistance (0 or 1300).
        const double power = smoothed[0], gainFactor = smoothed[1], peakReduction = smoothed[2], modeResistance = smoothed[3];

        // The input peak, the smallest scaled gain (starting at 1.0) and the output peak;
        // meterSource picks one of them.
        double meterSources[3] = { 0.0, 1.0, 0.0 };
        std::array<double, maxFactor> sidechainSum {};
        PerChannel dry {};

        // The input stage of every channel, into the interpolator.
        for (size_t c = 0; c < n; ++c)
        {
            const double x = (double) channels[c][i];
            // The dry signal is delayed by the engine's latency so it lines up with the wet path
            // in the crossfade.
            dry[c] = dryDelay->pushAndRead ((int) c, x);
            takeLouder (meterSources[0], meterScale * x);

            double s = inputIntegrator[c];
            // The input is scaled by 1 - s^4, so it fades as the integrator nears its limits; at s
            // = 0.5 the factor is 0.9375, and at s = ±1 it is 0.
            const double u = (1.0 - (s * s) * (s * s)) * x;
            const double y = dcBlocker.runFirstOrder (u, inputDcState[c]);
            s = std::clamp (((stage.invSampleRate * y) * stage.inputIntegratorScale - stage.integratorLeak * s) + s, -1.0, 1.0);
            inputIntegrator[c] = s;

            // Fills up[c][0..factor-1], which the following loop averages into the sidechain sum.
            interpolate (c, (y * stage.inputGain) * coreLevel);
            for (size_t j = 0; j < (size_t) factor; ++j)
                sidechainSum[j] = sidechainSum[j] + up[c][j] * (1.0 / (double) n);
        }

        // The oversampled core.
        double k = sidechainTap, g = attenuatorGain;
        for (size_t j = 0; j < (size_t) factor; ++j)
        {
            // Each step depends on k from the sub-sample before, so the sub-samples cannot be
            // computed in parallel.
            const auto gains = sidechainStep ((sidechainSum[j] * peakReduction) * k, modeResistance);
            g = gains.g;
            k = gains.k;
            meterSources[1] = std::min (meterSources[1], 1.70595 * g);
            for (size_t c = 0; c < n; ++c)
                processed[c][j] = amplifierStage (c, (up[c][j] * g) * gainFactor);
        }
        sidechainTap = k;
        attenuatorGain = g;

        // Decimation, the output stage and the POWER crossfade of every channel.
        for (size_t c = 0; c < n; ++c)
        {
            const double d = decimate (c) / coreLevel;
            double s = outputIntegrator[c];
            const double u = (1.0 - (s * s) * (s * s)) * d;
            const double y = dcBlocker.runFirstOrder (u, outputDcState[c]);
            s = std::clamp (((y * stage.invSampleRate) * stage.outputIntegratorScale - stage.integratorLeak * s) + s, -1.0, 1.0);
            outputIntegrator[c] = s;

            const double wet = y * stage.outputGain;
            takeLouder (meterSources[2], wet * meterScale);
            // POWER crossfade: at 0 the output is the dry signal, at 1 the wet one; at 0.25 with
            // wet 1 and dry 0 it is 0.25.
            channels[c][i] = (Sample) ((wet - dry[c]) * power + dry[c]);
        }

        // meterSource must lie in 0..2 to index the three sources.
        meterValue = meterFilter.step (meterSources[meterSource]);
    }
}

void LiteralLeveler::process (int numSamples, float* const* channels) noexcept { run (numSamples, channels); }
void LiteralLeveler::process (int numSamples, double* const* channels) noexcept { run (numSamples, channels); }

void LiteralLeveler::interpolate (size_t c, double v) noexcept
{
    // The run holds the last 33 inputs, oldest first: element 32 - k is the input of k samples ago.
    const double* run = upsamplerHistory->push ((int) c, v);
    // Each sub-sample j uses its own row of taps over the same stored inputs.
    for (size_t j = 0; j < (size_t) factor; ++j)
    {
        double sum = 0.0;
        for (size_t k = 0; k < (size_t) OversamplingFilters::upsamplerLength; ++k)
            sum += filters.upsamplerTaps[j][k] * run[32 - k];
        up[c][j] = sum;
    }
}

AttenuatorGains LiteralLeveler::sidechainStep (double e0, double modeResistance) noexcept
{
    auto& sc = sidechain;
    const double e1 = sc.sidechainInputCoupling.runFirstOrder (e0, sc.sidechainInputCouplingState);
    const double e2 = std::clamp (e1, sc.sidechainShaperLow, sc.sidechainShaperHigh);
    const double e3 = ascendingPowers (sc.sidechainShaper.data(), OrvelleDsp::shaperOrder, e2);
    const double e4 = sc.sidechainShelf.runFirstOrder (e3, sc.sidechainShelfState);
    const double e5 = sc.sidechainCoupling.runFirstOrder (e4, sc.sidechainCouplingState);
    const double h = std::clamp (e5, sc.curveLow, sc.curveHigh);
    const double e6 = ascendingPowers (sc.curveNumerator.data(), 3, h) / ascendingPowers (sc.curveDenominator.data(), 5, h);
    const double e7 = sc.sidechainBand.runSecondOrder (e6, sc.sidechainBandState[0], sc.sidechainBandState[1]);
    // The epsilon keeps the division finite when e7 is 0. Drive is near zero for small |e7| and
    // rises toward driveScale as |e7| grows.
    const double drive = sc.driveScale * std::exp (-sc.driveKnee / (std::abs (e7) + Sidechain::driveEpsilon));

    const double delta = drive - sc.cellConductance;
    const double rate = delta > 0.0 ? sc.conductanceRates[0] : sc.conductanceRates[1];
    // The step grows with the square of the gap, and since delta * delta is never negative, its
    // direction comes from the sign of the chosen rate; the result is floored at zero.
    sc.cellConductance = std::max (sc.cellConductance + delta * delta * rate, 0.0);

    // The cell parallel to 100 kOhm, in series with the mode resistance, parallel to 100 kOhm
    // again, above 68 kOhm to ground.
    const double cell = 1.0 / (sc.darkConductance + sc.cellConductance);
    // Two resistors in parallel: a 100 kOhm cell gives 50 kOhm.
    const double shunted = (cell * 100000.0) / (cell + 100000.0);
    const double series = modeResistance + shunted;
    const double branch = (series * 100000.0) / (series + 100000.0);
    const double nodeFactor = branch / (branch + 68000.0);
    // With a mode resistance of 0, series equals shunted, so g equals nodeFactor.
    return { (shunted / series) * nodeFactor, nodeFactor };
}

double LiteralLeveler::amplifierStage (size_t c, double a) noexcept
{
    const double b = std::clamp (audioInputCoupling.runFirstOrder (a, inputCouplingState[c]), audioShaperLimits[0], audioShaperLimits[1]);
    const double p = ascendingPowers (audioShaper.data(), OrvelleDsp::shaperOrder, b);
    return audioOutputCoupling.runFirstOrder (p, outputCouplingState[c]);
}

double LiteralLeveler::decimate (size_t c) noexcept
{
    // Tap 0 weights the oldest stored sub-sample, tap k >= 1 the one stored k writes ago.
    const auto length = (size_t) filters.downsamplerLength;
    // The window is read before the new sub-samples are written, so the output uses only earlier
    // sub-samples.
    const double* window = downsamplerHistory->window ((int) c);
    double sum = filters.downsamplerTaps[0] * window[length - 1];
    for (size_t k = 1; k < length; ++k)
        sum += filters.downsamplerTaps[k] * window[length - 1 - k];

    // These writes make up the window read by the next call for this channel.
    for (size_t j = 0; j < (size_t) factor; ++j)
        downsamplerHistory->write ((int) c, processed[c][j]);
    return sum;
}
} // namespace KLV::Bench
