#include "VariedProgramme.h"

#include <gtest/gtest.h>

using namespace KLV;
using namespace KLV::Testing;

// The engine runs mono, stereo and any other channel count through separate compiled paths;
// a stereo pair shares vector registers and the oversampler's histories. These tests hold
// every path to the same arithmetic.

namespace
{
struct RecordedRun
{
    double rate;
    bool limit;
    size_t channel;
    double samples[20];
};

const RecordedRun recordedRuns[] = {
#include "RecordedEngineOutput.inc"
};

/** Spread over the whole run, each channel a few samples apart. */
size_t recordedIndex (size_t length, size_t k, size_t channel)
{
    return length * (2 * k + 1) / 40 + 13 * k + 5 * channel;
}

constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

Channels runPrepared (double rate, const Channels& audio, bool limit)
{
    PreparedEngine prepared (rate, (int) audio.size());
    return runVariedProgramme (prepared.engine, audio, limit);
}
} // namespace

TEST (ChannelLayout, StereoOutputMatchesTheRecordedEngine)
{
    // Recorded from the engine before the stereo pair shared vectors; the sums keep their
    // order, so the samples agree exactly. The bound allows for an exponential that rounds
    // differently on another system.
    for (const auto& run : recordedRuns)
    {
        SCOPED_TRACE (testing::Message() << run.rate << " Hz, " << (run.limit ? "Limit" : "Compress") << ", channel " << run.channel);
        const auto out = runPrepared (run.rate, variedProgramme (run.rate, 2), run.limit);
        const auto& channel = out[run.channel];

        for (size_t k = 0; k < std::size (run.samples); ++k)
        {
            const double expected = run.samples[k];
            EXPECT_NEAR (channel[recordedIndex (channel.size(), k, run.channel)], expected,
                         1e-12 * std::max (std::abs (expected), 1e-3)) << "sample " << k;
        }
    }
}

TEST (ChannelLayout, EqualStereoChannelsLeaveExactlyAsTheMonoEngine)
{
    for (double rate : rates)
        for (bool limit : { false, true })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (limit ? "Limit" : "Compress"));
            const auto programme = variedProgramme (rate, 1);
            PreparedEngine mono (rate, 1), stereo (rate, 2);
            const auto one = runVariedProgramme (mono.engine, programme, limit);
            const auto both = runVariedProgramme (stereo.engine, { programme[0], programme[0] }, limit);

            EXPECT_EQ (both[0], one[0]);
            EXPECT_EQ (both[1], one[0]);
            EXPECT_EQ (stereo.engine.getHostMeterValue (0), mono.engine.getHostMeterValue (0));
            EXPECT_EQ (stereo.engine.getMeterValue (0), mono.engine.getMeterValue (0));
        }
}

TEST (ChannelLayout, AnyOtherChannelCountAgreesWithStereo)
{
    // Four channels playing a stereo programme twice over: the sidechain's mean is summed in
    // another order, so the two agree to rounding, not bit for bit.
    for (double rate : { 48000.0, 192000.0 })
    {
        const auto programme = variedProgramme (rate, 2);
        const auto pair = runPrepared (rate, programme, true);
        const auto four = runPrepared (rate, { programme[0], programme[1], programme[0], programme[1] }, true);

        double worst = 0.0;
        for (size_t c = 0; c < 4; ++c)
            for (size_t i = 0; i < pair[0].size(); ++i)
                worst = std::max (worst, std::abs (four[c][i] - pair[c % 2][i]));
        EXPECT_LT (worst, 1e-12) << rate;
    }
}
