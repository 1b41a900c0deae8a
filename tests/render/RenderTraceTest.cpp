#include "RenderTrace.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace KLV::Render;

TEST (RenderTrace, GainReductionFromTheHostReading)
{
    // The reading falls linearly with the gain: half the resting gain reads 0.5.
    const struct
    {
        float reading;
        double dB;
    } cases[] = { { 0.0f, 0.0 }, { 0.5f, 6.0206 }, { 0.75f, 12.0412 }, { 0.9f, 20.0 }, { 1.0f, 120.0 }, { -0.1f, 0.0 } };
    for (const auto& c : cases)
        EXPECT_NEAR (gainReductionDecibels (c.reading), c.dB, 1e-3) << c.reading;

    RenderTrace trace;
    for (const auto& r : { GainReductionReading { 0.0, 0.0f, 0.0f }, { 0.1, 0.5f, 0.0f }, { 0.2, 0.75f, 0.0f } })
        trace.gainReduction.add (r);
    EXPECT_NEAR (trace.maximumGainReductionDecibels(), 12.0412, 1e-3);
    EXPECT_NEAR (trace.averageGainReductionDecibels(), 6.0206, 1e-3);
    EXPECT_EQ (trace.gainReduction.getPoints().size(), 3u) << "a short render keeps every reading";
}

TEST (RenderTrace, GainReductionOfALongRenderKeepsBoundedPointsAndItsDeepestReading)
{
    // An hour at 48 kHz read every sample (--block 1): 172.8 million readings. A tenth of
    // that shows the bound; one reading in the middle is deep.
    const juce::int64 count = 17'280'000;
    GainReductionHistory history;
    for (juce::int64 i = 0; i < count; ++i)
        history.add ({ (double) i / 48000.0, i == count / 2 + 3 ? 0.9f : 0.5f, 0.0f });

    const auto& points = history.getPoints();
    EXPECT_GT (points.size(), GainReductionHistory::maximumPoints / 2);
    EXPECT_LE (points.size(), GainReductionHistory::maximumPoints);
    EXPECT_EQ (history.getNumReadings(), count);
    EXPECT_NEAR (history.maximumDecibels(), 20.0, 1e-3);
    EXPECT_NEAR (history.averageDecibels(), 6.0206, 1e-3);
    EXPECT_EQ (std::count_if (points.begin(), points.end(), [] (const auto& p) { return p.hostReading > 0.8f; }), 1);
    EXPECT_DOUBLE_EQ (points.front().timeSeconds, 0.0);
    EXPECT_TRUE (std::is_sorted (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.timeSeconds < b.timeSeconds; }));
    EXPECT_NEAR (points.back().timeSeconds, (double) count / 48000.0, 0.1); // the last run starts near the end
}

TEST (RenderTrace, EnvelopeKeepsPeaksPerWindowAcrossUnevenChunks)
{
    LevelEnvelope envelope;
    envelope.reset (40); // windows of the minimum 16 samples
    ASSERT_EQ (envelope.getWindowSize(), 16);

    std::vector<float> left (40, 0.0f), right (40, 0.0f);
    left[3] = 0.5f;
    right[20] = -0.8f;
    left[39] = 0.25f;
    const float* channels[] = { left.data(), right.data() };
    for (int start : { 0, 7, 30 })
        envelope.add (channels, 2, start, (start == 0 ? 7 : start == 7 ? 23 : 10));

    EXPECT_EQ (envelope.getLength(), 40);
    EXPECT_EQ (envelope.getWindowPeaks(), (std::vector<float> { 0.5f, 0.8f, 0.25f }));
    EXPECT_FLOAT_EQ (envelope.getPeak(), 0.8f);
    EXPECT_NEAR (envelope.getRms(), std::sqrt ((0.25 + 0.64 + 0.0625) / 80.0), 1e-6);

    envelope.reset (10'000'000); // long files keep a bounded number of windows
    EXPECT_EQ (envelope.getWindowSize(), (10'000'000 + LevelEnvelope::maximumWindows - 1) / LevelEnvelope::maximumWindows);
}
