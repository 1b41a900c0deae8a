/*
 * Checks the engine's state before and right after prepareToPlay. It covers the static knob
 * tapers, how the switch parameters map to sources and resistances, the oversampling factor chosen
 * for each rate, the resting start values, and which settings survive repreparation. It also
 * checks the DC blocker's response. Internal values are read through OrvelleDspProbe; targets are
 * indexed as power, gain, peak reduction and mode resistance.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <complex>

using namespace KLV;
using namespace KLV::Testing;

TEST (EngineSetup, KnobTapers)
{
    struct Case
    {
        float value;
        double gain;
    };
    // setGain clamps to the range 0 to 1 and maps NaN to 0. 0.235 gives 0.0536, which is the
    // default gain target.
    const Case gains[] = { { 0.235f, 0.053599999785423277 }, { 0.0f, 0.0 },   { 1.0f, 1.0 },   { 1.5f, 1.0 },
                           { -0.2f, 0.0 },                   { 0.5f, 0.149 }, { 0.25f, 0.059 }, { std::nanf (""), 0.0 } };
    for (const auto& c : gains)
        EXPECT_NEAR (OrvelleDsp::setGain (c.value), c.gain, 1e-12) << c.value;

    // The bottom of the peak-reduction taper is 0.001, not 0, which is also its default target.
    EXPECT_EQ (OrvelleDsp::setPeakReduction (0.0f), 0.001);
    EXPECT_EQ (OrvelleDsp::setPeakReduction (1.0f), 1.0);
    EXPECT_EQ (OrvelleDsp::setGain (0.235f), 0.053599999785423277);
}

TEST (EngineSetup, SwitchMappings)
{
    PreparedEngine prepared;
    auto& engine = prepared.engine;

    // Choices map in reverse: 2→0, 1→1, 0→2. Values outside the range clamp to the nearest end,
    // and NaN gives source 2.
    const std::pair<float, int> meterChoices[] = { { 2.0f, 0 }, { 0.0f, 2 }, { 1.0f, 1 }, { 5.0f, 0 }, { -1.0f, 2 }, { std::nanf (""), 2 } };
    for (auto [value, source] : meterChoices)
    {
        engine.parameterChanged (4, value);
        EXPECT_EQ (OrvelleDspProbe::getMeterSource (engine), source) << value;
    }

    // Only values strictly above 0.5 select 1300; 0.5 itself stays at 0.
    const std::pair<float, double> modes[] = { { 0.5f, 0.0 }, { 0.51f, 1300.0 }, { 1.0f, 1300.0 }, { 0.0f, 0.0 } };
    for (auto [value, resistance] : modes)
    {
        engine.parameterChanged (3, value);
        EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[3], resistance) << value;
    }

    engine.parameterChanged (0, 0.0f);
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[0], 0.0);
    // Switching power off zeroes the meter at once, without waiting for any processing.
    EXPECT_EQ (engine.getMeterValue (0), 0.0);
    engine.parameterChanged (0, 1.0f);
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[0], 1.0);

    // Indices that name no parameter change nothing.
    const auto targets = OrvelleDspProbe::getTargetValues (engine);
    const int source = OrvelleDspProbe::getMeterSource (engine);
    engine.parameterChanged (7, 0.0f);
    engine.parameterChanged (-1, 0.0f);
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine), targets);
    EXPECT_EQ (OrvelleDspProbe::getMeterSource (engine), source);
}

TEST (EngineSetup, OversamplingFactorFollowsTheRate)
{
    // Below 50 kHz the factor is 4, below 100 kHz it is 2, and from 100 kHz it is 1. For example,
    // 49999 gives 4 and 50000 gives 2.
    const std::pair<double, int> rates[] = { { 44100, 4 }, { 48000, 4 }, { 49999, 4 }, { 50000, 2 }, { 88200, 2 },
                                             { 96000, 2 }, { 100000, 1 }, { 192000, 1 } };
    for (auto [rate, factor] : rates)
    {
        PreparedEngine prepared (rate);
        EXPECT_EQ (OrvelleDspProbe::getOversampling (prepared.engine), factor) << rate;
        // The reported latency is 32 at every factor.
        EXPECT_EQ (prepared.engine.getLatencySamples(), 32);
    }
}

TEST (EngineSetup, StartsAtRestWithDefaultTargets)
{
    OrvelleDsp fresh (engineOwner());
    EXPECT_EQ (fresh.getLatencySamples(), 32);
    // Even unprepared, the engine has its defaults: power on, gain at the 0.235 taper, peak
    // reduction at its 0.001 floor, and mode resistance 0.
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (fresh), (std::array<double, 4> { 1.0, 0.053599999785423277, 0.001, 0.0 }));
    EXPECT_EQ (OrvelleDspProbe::getMeterSource (fresh), 1);

    PreparedEngine prepared (44100.0);
    auto& engine = prepared.engine;
    // Preparation sets the smoothed values equal to the targets, so nothing ramps from zero at
    // start-up.
    EXPECT_EQ (OrvelleDspProbe::getSmoothedValues (engine), OrvelleDspProbe::getTargetValues (engine));
    EXPECT_EQ (OrvelleDspProbe::getAttenuatorGain (engine), OrvelleDsp::restingGain);
    EXPECT_EQ (OrvelleDspProbe::getSidechainTap (engine), OrvelleDsp::restingGain);
    EXPECT_EQ (OrvelleDspProbe::getCellConductance (engine), 0.0);
    EXPECT_EQ (engine.getMeterValue (0), (double) 0.71508502056181678f);
    EXPECT_EQ (engine.getHostMeterValue (0), 0.0);
    EXPECT_EQ (engine.getMeterValue (1), 0.0);
    EXPECT_EQ (engine.getHostMeterValue (1), 0.0);
}

TEST (EngineSetup, RepreparationKeepsTargetsOnlyWhenTheSetUpIsUnchanged)
{
    PreparedEngine prepared (48000.0);
    auto& engine = prepared.engine;
    engine.parameterChanged (1, 0.5f);
    engine.parameterChanged (4, 2.0f); // input level

    // The same set-up again: targets stay, states reset. (Which rates count as the same is
    // the processor's decision; it gives the engine its stored rate again.)
    for (double rate : { 48000.0, 48000.0 })
    {
        // Runs audio first so that the filter, delay and conductance states are nonzero before
        // each repreparation.
        runEngine (engine, { sine (0.5, 100, 48000, 4800), sine (0.5, 100, 48000, 4800) });
        engine.prepareToPlay (rate, 512, 2, 2);
        EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], 0.149) << rate;
        EXPECT_EQ (OrvelleDspProbe::getSmoothedValues (engine)[1], 0.149);
        EXPECT_EQ (OrvelleDspProbe::getCellConductance (engine), 0.0);
        // The input meter restarts from zero, but the lowest reading it reports is 0.061f.
        EXPECT_EQ (engine.getMeterValue (0), (double) 0.061f) << "input meter restarts from 0, held at the left stop";
        const auto silent = runEngine (engine, { std::vector<double> (64, 0.0), std::vector<double> (64, 0.0) });
        // Sample 40 lies past the 32-sample delay, so any tone left in the delay lines would show
        // up here.
        EXPECT_LT (std::abs (silent[0][40]), 1e-8) << "delay lines emptied";
    }

    // Any change of set-up, however small, falls back to the defaults until the processor
    // sends the values again.
    engine.prepareToPlay (std::nextafter (48000.0, 0.0), 512, 2, 2);
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], 0.053599999785423277);
    engine.parameterChanged (1, 0.5f);
    // 44100 also differs from the stored rate, so this reset discards the gain of 0.5 that was
    // sent just before.
    engine.prepareToPlay (44100.0, 512, 2, 2);
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], 0.053599999785423277);
    EXPECT_EQ (OrvelleDspProbe::getMeterSource (engine), 1);
    EXPECT_EQ (engine.getMeterValue (0), (double) 0.71508502056181678f);

    engine.parameterChanged (1, 0.5f);
    // Only the block size changes here, and that alone resets the targets.
    engine.prepareToPlay (44100.0, 256, 2, 2);
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[1], 0.053599999785423277) << "block size is part of the set-up";
}

TEST (EngineSetup, DcBlockerCornerAtTheBaseRate)
{
    // Designed for 2.53 Hz at L fs and run at fs, its -3 dB point there is 2.53 / L Hz.
    for (auto [rate, factor] : { std::pair { 44100.0, 4 }, std::pair { 48000.0, 4 }, std::pair { 96000.0, 2 }, std::pair { 192000.0, 1 } })
    {
        PreparedEngine prepared (rate);
        const auto& s = OrvelleDspProbe::getDcBlocker (prepared.engine);
        const double corner = 2.53 / factor;
        const auto z = std::polar (1.0, -2.0 * 3.14159265358979323846 * corner / rate);
        // Evaluates the first-order response (b0 + b1 z⁻¹) / (1 + a1 z⁻¹); z is built with a
        // negative angle, so it stands for z⁻¹. At 44100 Hz with factor 4, the corner is 0.6325
        // Hz.
        const double magnitude = std::abs ((s.b0 + s.b1 * z) / (1.0 + s.a1 * z));
        EXPECT_NEAR (magnitude, std::sqrt (0.5), 1e-4) << rate;
    }
}
