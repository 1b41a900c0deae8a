/*
 * Drives a prepared OrvelleDsp engine through the harness and checks its output samples, its two
 * meters, and internal state read through OrvelleDspProbe. Each test builds its own engine, sets
 * parameters by index or by name with parameterChanged, and runs whole buffers or split blocks.
 * The output is then compared with a delayed copy of the input, with fixed resting readings, or
 * with a second engine run another way. The 32-sample latency recurs throughout: dry, bypassed and
 * processed paths must all line up at that delay. The helpers bestLag, phaseAt and meanMagnitude
 * reduce an output to a lag, a phase or a level.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
/** Index of the lag at which y best matches x. */
int bestLag (const std::vector<double>& x, const std::vector<double>& y, size_t from, size_t to, int maxLag)
{
    // Correlates y with x shifted back by each lag from 0 to maxLag and keeps the lag with the
    // largest sum. A tie keeps the smaller lag, because only a strictly larger score replaces the
    // best. `from` must be at least maxLag, or x[i - lag] indexes before the start; the callers
    // use from = rate / 2, far above 60.
    int best = 0;
    // Starts below any finite score, so lag 0 is taken first and later lags must beat it.
    double bestScore = -1e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        for (size_t i = from; i < to; ++i)
            score += x[i - (size_t) lag] * y[i];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST (EngineProcessing, QuietToneLeavesAtAboutUnityGainDelayedBy32Samples)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int channels : { 1, 2 })
        {
            PreparedEngine prepared (rate, channels);
            const auto tone = sine (0.01, 1000.0, rate, (size_t) rate);
            const auto out = runEngine (prepared.engine, Channels ((size_t) channels, tone));

            // Measures only the second half second so the engine has settled. The reference RMS
            // window is moved back 32 samples to cover the input that produced this output window.
            const size_t from = (size_t) rate / 2, to = (size_t) rate;
            EXPECT_NEAR (rms (out[0], from, to) / rms (tone, from - 32, to - 32), 0.994, 0.002) << rate << " Hz, " << channels << " ch";
            // The search stops at a lag of 60, so only a delay near 32 can match. Exactly 32 is
            // required at every rate, whatever the oversampling factor.
            EXPECT_EQ (bestLag (tone, out[0], from, to, 60), 32) << rate;
        }
    }
}

TEST (EngineProcessing, SilenceStaysSilentAndTheNeedleRests)
{
    // Parameter 3 is the mode switch; above 0.5 it selects the 1300 resistance that the sidechain
    // tests use for limiting.
    for (float mode : { 0.0f, 1.0f })
    {
        PreparedEngine prepared (44100.0);
        auto& engine = prepared.engine;
        engine.parameterChanged (3, mode);

        const auto out = runEngine (engine, Channels (2, std::vector<double> (2 * 44100, 0.0)));
        for (const auto& channel : out)
            for (double y : channel)
                ASSERT_LT (std::abs (y), 1e-8);

        // The needle does not fall to zero in silence but rests at a fixed reading for each mode.
        // In mode 1 the host meter also holds a small nonzero reading with no input.
        const double resting = mode > 0.5f ? 0.70835553 : 0.71508502;
        EXPECT_NEAR (engine.getMeterValue (0), resting, 1e-6);
        EXPECT_NEAR (engine.getHostMeterValue (0), mode > 0.5f ? 0.0094 : 0.0, 1e-4);
    }
}

TEST (EngineProcessing, RestingLimitAttenuatorMatchesTheNetwork)
{
    PreparedEngine prepared (48000.0, 1);
    auto& engine = prepared.engine;
    engine.parameterChanged (3, 1.0f);
    runEngine (engine, Channels (1, std::vector<double> (48000, 0.0)));
    // These are the same resting values the sidechain test derives from the attenuator network
    // with a 1300 series resistance. The engine must reach them after one second of silence in
    // limit mode.
    EXPECT_NEAR (OrvelleDspProbe::getAttenuatorGain (engine), 0.41522643, 1e-7);
    EXPECT_NEAR (OrvelleDspProbe::getSidechainTap (engine), 0.42082807, 1e-7);
}

TEST (EngineProcessing, SplittingBlocksChangesNothing)
{
    // 20000 samples split into 333-sample blocks leaves a 20-sample final block (60 × 333 =
    // 19980), so a short tail is exercised along with single-sample blocks.
    const auto input = sine (0.8, 220.0, 48000, 20000);
    Channels results[3];
    const int blockSizes[] = { 20000, 1, 333 };
    for (int b = 0; b < 3; ++b)
    {
        PreparedEngine prepared (48000.0);
        prepared.engine.parameterChanged (2, 0.7f);
        results[b] = runEngine (prepared.engine, { input, input }, blockSizes[b]);
    }
    // The comparison is exact: block boundaries must not change any state update or rounding.
    EXPECT_EQ (results[0], results[1]);
    EXPECT_EQ (results[0], results[2]);
}

TEST (EngineProcessing, PowerOffConvergesToTheDelayedInput)
{
    PreparedEngine prepared (48000.0);
    auto& engine = prepared.engine;
    engine.parameterChanged (1, 0.9f);
    engine.parameterChanged (2, 0.8f);
    // Power is switched off after the other knobs are set, so the engine fades from processed
    // output toward the plain delayed input rather than starting off.
    engine.parameterChanged (0, 0.0f);

    const auto input = sine (0.5, 440.0, 48000, 48000);
    const auto out = runEngine (engine, { input, input });

    // 50 ms time constant: after 0.5 s the processed share is e^-10 of what it was.
    for (size_t i = 24000; i < input.size(); ++i)
        ASSERT_NEAR (out[1][i], input[i - 32], 1e-3) << i;
    // After the whole second the processed share is e^-20, about 2e-9, hence the much tighter
    // bound on the last sample.
    EXPECT_NEAR (out[0][47999], input[47999 - 32], 1e-9);
}

TEST (EngineProcessing, LoudSignalIsCompressedAndReleasesHyperbolically)
{
    const double rate = 48000.0;
    PreparedEngine prepared (rate, 1);
    auto& engine = prepared.engine;
    engine.parameterChanged (1, 0.6f);
    engine.parameterChanged (2, 1.0f);

    auto burst = sine (0.5, 1000.0, rate, (size_t) rate);
    runEngine (engine, { burst });
    EXPECT_GT (engine.getHostMeterValue (0), 0.2) << "a loud tone at full peak reduction is compressed";
    // The attenuator gain must fall below 80% of its resting value, not merely move.
    EXPECT_LT (OrvelleDspProbe::getAttenuatorGain (engine), 0.8 * OrvelleDsp::restingGain);

    // Once the drive has died away, each oversampled step applies the fall rate once.
    runEngine (engine, { std::vector<double> ((size_t) (0.3 * rate), 0.0) });
    // After 0.3 s of silence the drive term is taken to be gone, so g0 is the starting point of a
    // pure release.
    const double g0 = OrvelleDspProbe::getCellConductance (engine);
    ASSERT_GT (g0, 0.0);
    double elapsed = 0.0;
    for (double step : { 0.05, 0.2, 1.0 })
    {
        runEngine (engine, { std::vector<double> ((size_t) (step * rate), 0.0) });
        elapsed += step;
        // With no drive, each step changes g by about a constant times g², and the solution of
        // that is this hyperbola. Elapsed time accumulates to 0.05, 0.25 and 1.25 s. For example,
        // g0 = 1e-5 after 0.05 s gives 1e-5 / 1.041371 ≈ 9.60e-6.
        const double expected = g0 / (1.0 + 82742.0 * g0 * elapsed);
        EXPECT_NEAR (OrvelleDspProbe::getCellConductance (engine), expected, 0.01 * expected) << elapsed << " s";
    }
}

TEST (EngineProcessing, BypassDelaysAnImpulseBy32SamplesInBothPrecisions)
{
    for (bool useFloat : { false, true })
    {
        PreparedEngine prepared (44100.0);
        std::vector<double> impulse (100, 0.0);
        impulse[5] = 0.75;
        // Blocks of 7 samples with the bypass flag set push the impulse across several block
        // boundaries in both sample types.
        const auto out = useFloat ? runEngine<float> (prepared.engine, { impulse, impulse }, 7, true)
                                  : runEngine<double> (prepared.engine, { impulse, impulse }, 7, true);
        for (size_t i = 0; i < impulse.size(); ++i)
            ASSERT_EQ (out[1][i], i == 37 ? 0.75 : 0.0) << i;
    }
}

TEST (EngineProcessing, BypassAndProcessingShareTheDryDelay)
{
    PreparedEngine prepared (48000.0);
    auto& engine = prepared.engine;
    engine.parameterChanged (0, 0.0f);
    runEngine (engine, Channels (2, std::vector<double> (48000, 0.0))); // power fully off

    std::vector<double> ramp (80);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (double) (i + 1) / 100.0;

    // The first 10 ramp samples go through bypass and the rest through processing with power off.
    // This checks that both paths feed one shared delay line.
    const auto first = runEngine (engine, { std::vector<double> (ramp.begin(), ramp.begin() + 10),
                                            std::vector<double> (ramp.begin(), ramp.begin() + 10) }, 10, true);
    const auto rest = runEngine (engine, { std::vector<double> (ramp.begin() + 10, ramp.end()),
                                           std::vector<double> (ramp.begin() + 10, ramp.end()) });
    // For overall samples 32 to 41 the expected values entered during the bypassed block. They can
    // only come out of the processed block if the delay line carried over across the switch.
    for (size_t i = 32; i < ramp.size(); ++i)
        EXPECT_NEAR (rest[0][i - 10], ramp[i - 32], 1e-6) << i;
    // Every ramp value is nonzero, so a zero here shows nothing reached the output before the
    // 32-sample delay had passed.
    EXPECT_EQ (first[0][9], 0.0);
}

TEST (EngineProcessing, FloatAndDoublePathsAgreeToSinglePrecision)
{
    std::vector<double> input = sine (0.7, 330.0, 44100, 30000);
    // Rounding the input to float first gives both engines identical input.
    for (auto& x : input)
        x = (double) (float) x;

    PreparedEngine a (44100.0), b (44100.0);
    for (auto* engine : { &a.engine, &b.engine })
        engine->parameterChanged (2, 0.8f);
    const auto viaDouble = runEngine<double> (a.engine, { input, input });
    const auto viaFloat = runEngine<float> (b.engine, { input, input });
    // The float path must give exactly the double path's result rounded once to float, sample by
    // sample.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ ((double) (float) viaDouble[0][i], viaFloat[0][i]) << i;
}

TEST (EngineProcessing, NonFiniteInputIsTreatedAsSilence)
{
    PreparedEngine prepared (48000.0);
    auto& engine = prepared.engine;
    auto input = sine (0.5, 440.0, 48000, 4800);
    const double poison[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() };
    // Samples 1000 to 1099 cycle through NaN, +infinity and -infinity.
    for (size_t i = 1000; i < 1100; ++i)
        input[i] = poison[i % 3];

    // The same engine runs the poisoned input twice, once in double and then in float. Any
    // non-finite value the first run leaves in its state would show up in the second run.
    for (bool useFloat : { false, true })
    {
        const auto out = useFloat ? runEngine<float> (engine, { input, input }) : runEngine<double> (engine, { input, input });
        EXPECT_TRUE (OrvelleDspProbe::isStateFinite (engine));
        for (size_t i = 0; i < out[0].size(); ++i)
            ASSERT_TRUE (std::isfinite (out[0][i])) << i;
        EXPECT_TRUE (std::isfinite (engine.getMeterValue (0)));
        EXPECT_TRUE (std::isfinite (engine.getHostMeterValue (0)));
    }

    // Feeds the poison through the bypass path, then checks that processing afterwards stays
    // finite, since bypass and processing share the dry delay.
    runEngine (engine, { input, input }, 512, true);
    const auto afterBypass = runEngine (engine, Channels (2, std::vector<double> (64, 0.0)));
    for (double y : afterBypass[0])
        EXPECT_TRUE (std::isfinite (y));
}

TEST (EngineProcessing, NeedleFollowsTheMeterSourceWithBallistics)
{
    const double rate = 48000.0;
    PreparedEngine prepared (rate, 1);
    auto& engine = prepared.engine;
    engine.parameterChanged (4, 2.0f); // input level

    // A steady mid-frequency sine of amplitude A settles at 5.513 A 2 / pi.
    runEngine (engine, { sine (0.1, 1000.0, rate, (size_t) (2 * rate)) });
    EXPECT_NEAR (engine.getMeterValue (0), 3.5098 * 0.1, 0.01);

    // Switching the source does not reset the filter: the needle travels there.
    const double inputReading = engine.getMeterValue (0);
    // Choice 1 is the default source. The filter state is kept, so the reading moves toward the
    // new value gradually.
    engine.parameterChanged (4, 1.0f);
    runEngine (engine, { sine (0.1, 1000.0, rate, 4800) });
    const double travelling = engine.getMeterValue (0);
    EXPECT_GT (travelling, inputReading + 0.05);
    // After only 0.1 s the needle has risen but has not reached a reading of 0.70.
    EXPECT_LT (travelling, 0.70);

    // A huge input pins the needle at the right stop.
    engine.parameterChanged (4, 0.0f);
    runEngine (engine, { sine (1.0, 1000.0, rate, (size_t) rate) });
    // The pinned value is exactly 0.975f, so the meter clamps rather than approaching the stop.
    EXPECT_EQ (engine.getMeterValue (0), (double) 0.975f);
}

TEST (EngineProcessing, ZeroLengthBlocksTouchNothing)
{
    PreparedEngine prepared (48000.0);
    auto& engine = prepared.engine;
    float sample = 0.5f;
    float* channels[] = { &sample, &sample };
    // Zero and negative sample counts must return without touching the samples or the meters. The
    // input and output pointers alias the same sample, so any write would show.
    engine.processFloat (0, channels, channels);
    engine.processFloat (-5, channels, channels);
    engine.processBypassedFloat (0, channels, channels);
    EXPECT_EQ (sample, 0.5f);
    // This is the same resting meter value a freshly prepared engine reports.
    EXPECT_EQ (engine.getMeterValue (0), (double) 0.71508502056181678f);
}

namespace
{
/** Phase of x at the given angular frequency per sample, over the samples from `from` on. */
double phaseAt (const std::vector<double>& x, double omega, size_t from, size_t to)
{
    // A single-bin DFT: correlates x with e^(-iωn) using absolute sample indices, so two signals
    // analysed over the same window can be compared directly by their phase difference.
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        re += x[i] * std::cos (omega * (double) i);
        im -= x[i] * std::sin (omega * (double) i);
    }
    return std::atan2 (im, re);
}

// Mean absolute value over [from, to); `to` must exceed `from`, or the division is by zero.
double meanMagnitude (const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += std::abs (x[i]);
    return sum / (double) (to - from);
}
} // namespace

TEST (EngineProcessing, ProcessedPathLinesUpWithTheDryPathAtEveryFactor)
{
    // A quarter-sample slip in the oversampled core would turn a 10 kHz tone by 0.33 rad
    // against the dry signal that POWER and bypass hand out 32 samples late.
    for (double rate : { 48000.0, 96000.0, 192000.0 })
    {
        PreparedEngine prepared (rate, 1);
        const double frequency = 10000.0, omega = 2.0 * 3.14159265358979323846 * frequency / rate;
        const auto tone = sine (0.01, frequency, rate, (size_t) rate / 2);
        const auto out = runEngine (prepared.engine, { tone });

        std::vector<double> dry (tone.size(), 0.0);
        // Builds the expected dry signal: the tone delayed by 32 samples, with zeros for the first
        // 32.
        std::copy (tone.begin(), tone.end() - 32, dry.begin() + 32);

        const size_t from = tone.size() / 2, to = tone.size();
        // std::remainder wraps the phase difference into [-π, π]. The bound of 0.01 rad is about
        // 0.008 of a sample at 48 kHz and 10 kHz.
        const double slip = std::remainder (phaseAt (out[0], omega, from, to) - phaseAt (dry, omega, from, to), 2.0 * 3.14159265358979323846);
        EXPECT_LT (std::abs (slip), 0.01) << rate << " Hz";
    }
}

TEST (EngineProcessing, StereoSidechainHearsTheMeanOfTheChannels)
{
    const double rate = 48000.0;
    const auto loud = sine (0.5, 1000.0, rate, (size_t) rate);
    auto inverted = loud;
    for (auto& x : inverted)
        x = -x;

    // Sets gain and full peak reduction by name, so all three engines are driven hard in the same
    // way.
    const auto settle = [&] (OrvelleDsp& engine) {
        engine.parameterChanged (gainParameter, 0.7f);
        engine.parameterChanged (peakReductionParameter, 1.0f);
    };

    // Opposite channels cancel in the sidechain: no gain reduction however loud they are.
    PreparedEngine opposite (rate, 2);
    settle (opposite.engine);
    runEngine (opposite.engine, { loud, inverted });
    EXPECT_LT (opposite.engine.getHostMeterValue (0), 0.001);

    // Equal channels are their own mean: both leave exactly as a mono engine's one channel.
    PreparedEngine stereo (rate, 2), mono (rate, 1);
    settle (stereo.engine);
    settle (mono.engine);
    const auto both = runEngine (stereo.engine, { loud, loud });
    const auto one = runEngine (mono.engine, { loud });
    // Makes sure the loud equal pair really compresses; otherwise the equality checks below would
    // say nothing about the sidechain.
    EXPECT_GT (stereo.engine.getHostMeterValue (0), 0.3);
    EXPECT_EQ (stereo.engine.getHostMeterValue (0), mono.engine.getHostMeterValue (0));
    // Only every 97th sample is compared, to within 1e-13.
    for (size_t i = 0; i < loud.size(); i += 97)
    {
        ASSERT_NEAR (both[0][i], one[0][i], 1e-13) << i;
        ASSERT_NEAR (both[1][i], one[0][i], 1e-13) << i;
    }
}

TEST (EngineProcessing, InputAndOutputNeedlesReadTheirOwnSide)
{
    // With GAIN well above its default the two sides differ; each needle settles at
    // 5.513 times the mean magnitude of the side it reads.
    const double rate = 48000.0;
    const auto tone = sine (0.03, 1000.0, rate, (size_t) (3 * rate));
    // Uses the last half second of the three-second tone, after the needle has settled.
    const size_t from = tone.size() - (size_t) rate / 2, to = tone.size();

    struct Case
    {
        float choice;
        bool readsOutput;
    };
    // Meter choice 0 reads the output side and choice 2 reads the input side.
    for (const auto c : { Case { 0.0f, true }, Case { 2.0f, false } })
    {
        PreparedEngine prepared (rate, 1);
        prepared.engine.parameterChanged (gainParameter, 0.5f);
        prepared.engine.parameterChanged (vuLevelParameter, c.choice);
        const auto out = runEngine (prepared.engine, { tone });

        const double outputLevel = meanMagnitude (out[0], from, to), inputLevel = meanMagnitude (tone, from, to);
        ASSERT_GT (outputLevel, 1.5 * inputLevel) << "the sides must differ for this to tell them apart";
        const double expected = 5.5130595698999949 * (c.readsOutput ? outputLevel : inputLevel);
        EXPECT_NEAR (prepared.engine.getMeterValue (0), expected, 0.02 * expected) << c.choice;
    }
}
