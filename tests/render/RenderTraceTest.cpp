#include "RenderTrace.h"

#include <gtest/gtest.h>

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
    trace.readings = { { 0.0, 0.0f, 0.0f }, { 0.1, 0.5f, 0.0f }, { 0.2, 0.75f, 0.0f } };
    EXPECT_NEAR (trace.maximumGainReductionDecibels(), 12.0412, 1e-3);
    EXPECT_NEAR (trace.averageGainReductionDecibels(), 6.0206, 1e-3);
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
