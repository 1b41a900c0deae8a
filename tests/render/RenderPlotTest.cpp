#include "RenderPlot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

using namespace KLV::Render;

namespace
{
constexpr double rate = 1000.0;

/** Two seconds: quiet and unreduced in the first, loud and reduced by about 10 dB in the second. */
RenderTrace loudSecondHalf()
{
    RenderTrace trace;
    trace.sampleRate = rate;
    std::vector<float> in (2000), out (2000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float level = i < 1000 ? 0.01f : 1.0f; // -40 dBFS, then 0 dBFS
        in[i] = level * (i % 2 == 0 ? 1.0f : -1.0f);
        out[i] = in[i] * (i < 1000 ? 1.0f : 0.25f); // 12 dB down
    }
    const float* inPointer = in.data();
    const float* outPointer = out.data();
    trace.input.reset (2000);
    trace.input.add (&inPointer, 1, 0, 2000);
    trace.output.reset (2000);
    trace.output.add (&outPointer, 1, 0, 2000);
    for (int block = 0; block < 20; ++block)
        trace.gainReduction.add ({ block * 0.1, block < 10 ? 0.0f : 0.7f, 0.5f }); // 0.7: 10.46 dB
    return trace;
}

bool isReddish (juce::Colour c) { return c.getRed() > c.getBlue() + 30 && c.getRed() > c.getGreen() + 30; }
bool isWhite (juce::Colour c) { return c.getBrightness() > 0.97f && c.getSaturation() < 0.03f; }
bool isBluish (juce::Colour c) { return c.getBlue() > c.getRed() + 40; }
} // namespace

TEST (RenderPlot, LevelsAboveGainReductionBeneathOnOneTimeAxis)
{
    const auto trace = loudSecondHalf();
    const auto image = drawRenderPlot (trace, "title", "settings");
    const auto layout = plotLayout (image.getWidth(), image.getHeight());
    auto pixel = [&] (const juce::Rectangle<float>& panel, float xFraction, float yFraction) {
        return image.getPixelAt (juce::roundToInt (panel.getX() + xFraction * panel.getWidth()),
                                 juce::roundToInt (panel.getY() + yFraction * panel.getHeight()));
    };

    // Gain reduction grows downwards from 0 dB at the top; the scale ends at 12 dB, so
    // 10.46 dB fills the panel down to 87 % of its height.
    EXPECT_TRUE (isWhite (pixel (layout.reduction, 0.25f, 0.5f)));
    EXPECT_TRUE (isReddish (pixel (layout.reduction, 0.75f, 0.03f)));
    EXPECT_TRUE (isReddish (pixel (layout.reduction, 0.75f, 0.8f)));
    EXPECT_TRUE (isWhite (pixel (layout.reduction, 0.75f, 0.95f)));

    // Levels: dBFS from 0 at the top to -60 at the bottom. The first second peaks at
    // -40 dBFS (a third of the way up), the second at 0 dBFS in and -12 dBFS out.
    EXPECT_TRUE (isWhite (pixel (layout.levels, 0.25f, 0.5f)));
    EXPECT_FALSE (isWhite (pixel (layout.levels, 0.25f, 0.8f)));
    EXPECT_FALSE (isWhite (pixel (layout.levels, 0.75f, 0.1f))) << "the input's envelope";
    EXPECT_FALSE (isBluish (pixel (layout.levels, 0.75f, 0.1f))) << "the output is 12 dB lower";
    EXPECT_TRUE (isBluish (pixel (layout.levels, 0.75f, 0.5f)));
}

TEST (RenderPlot, EncodesAsPng)
{
    const auto png = encodePng (drawRenderPlot (loudSecondHalf(), "title", "settings", 600, 400));
    const auto image = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
    EXPECT_EQ (image.getWidth(), 600);
    EXPECT_EQ (image.getHeight(), 400);
}

TEST (RenderPlot, ShortTermLoudnessIsDrawnOverTheLevels)
{
    // Six seconds of a 1 kHz tone at -20 dBFS in both channels: -20 LUFS once 3 s have passed.
    constexpr double loudnessRate = 48000.0;
    RenderTrace trace;
    trace.sampleRate = loudnessRate;
    juce::AudioBuffer<float> tone (2, 6 * 48000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / loudnessRate));
    trace.output.reset (tone.getNumSamples());
    trace.output.add (tone.getArrayOfReadPointers(), 2, 0, tone.getNumSamples());
    trace.outputLoudness.reset (2, loudnessRate);
    trace.outputLoudness.add (tone.getArrayOfReadPointers(), 2, 0, tone.getNumSamples());

    const auto image = drawRenderPlot (trace, "title", "settings");
    const auto panel = plotLayout (image.getWidth(), image.getHeight()).levels;
    // -20 on the axis from 0 (top) to -60 (bottom): a third of the way down, at 5 s of 6.
    const int x = juce::roundToInt (panel.getX() + panel.getWidth() * 5.0f / 6.0f);
    const int y = juce::roundToInt (panel.getY() + panel.getHeight() / 3.0f);
    bool greenNearby = false;
    for (int dy = -3; dy <= 3; ++dy)
    {
        const auto c = image.getPixelAt (x, y + dy);
        greenNearby = greenNearby || (c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 20);
    }
    EXPECT_TRUE (greenNearby);
    const auto above = image.getPixelAt (x, juce::roundToInt (panel.getY() + panel.getHeight() * 0.2f));
    EXPECT_FALSE (above.getGreen() > above.getRed() + 40) << "nothing louder drawn";
}
