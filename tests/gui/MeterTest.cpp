/*
 * Checks the needle meter's geometry, drawing and repaint areas, and the editor's refresh that
 * feeds the needle from the engine. It also checks the clip lamp's threshold and the base editor's
 * refresh of registered lamps. RepaintRecorder, installed as the editor's cached image, records
 * each repaint request, so tests can count those requests and check where they fall.
 */
#include "EditorFixture.h"

#include <cmath>

#include "NeedleMeter.h"

#include <vector>

namespace KLV::Testing
{
namespace
{
    /** Records the areas a component is asked to repaint, as its window would. */
    struct RepaintRecorder final : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // A whole-component repaint is recorded as a rectangle far larger than the needle, so it
        // fails the containment check in the repaint test.
        bool invalidateAll() override { areas.push_back ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
        void releaseResources() override {}

        std::vector<juce::Rectangle<int>> areas;
    };
} // namespace

TEST (NeedleMeter, SwingsFromThePivotBelowTheFaceToTheTipsOfItsScale)
{
    struct Case
    {
        double value;
        float x, y;
    };
    // The tip runs from (7.54, 75.89) at 0, through (99, 27) at the middle, to (190.46, 75.89) at
    // 1, as mirror images about x = 99. Values below 0 and NaN pin to the start, and values above
    // 1 pin to the end.
    const Case cases[] = {
        { 0.0, 7.54f, 75.89f },  { 0.25, 47.15f, 39.99f },  { 0.5, 99.0f, 27.0f },  { 0.75, 150.85f, 39.99f },
        { 1.0, 190.46f, 75.89f }, { -0.2, 7.54f, 75.89f }, { 1.7, 190.46f, 75.89f }, { std::nan (""), 7.54f, 75.89f },
    };
    for (const auto& c : cases)
    {
        NeedleMeter needle;
        needle.setSize (196, 109);
        needle.setValue (c.value);
        const auto line = needle.getNeedle();
        EXPECT_NEAR (line.getStartX(), 99.0f, 1e-4f);
        EXPECT_NEAR (line.getStartY(), 137.0f, 1e-4f);
        EXPECT_NEAR (line.getEndX(), c.x, 0.01f) << c.value;
        EXPECT_NEAR (line.getEndY(), c.y, 0.01f) << c.value;
    }
}

TEST (NeedleMeter, DrawsADarkNeedleOverWhatIsBehindIt)
{
    NeedleMeter needle;
    needle.setSize (196, 109);
    needle.setValue (0.5);

    juce::Image image (juce::Image::ARGB, 196, 109, true);
    {
        juce::Graphics g (image);
        needle.paintEntireComponent (g, false);
    }
    // The needle is 1.35 units wide around x = 99.
    const auto onNeedle = image.getPixelAt (99, 60);
    EXPECT_GT (onNeedle.getAlpha(), 160) << "on the needle";
    EXPECT_LT (onNeedle.getBrightness(), 0.2f);
    // With the value 0.5 the tip sits at y = 27, so y = 20 lies past it.
    EXPECT_EQ (image.getPixelAt (99, 20).getAlpha(), 0) << "beyond the tip";
    EXPECT_EQ (image.getPixelAt (60, 60).getAlpha(), 0) << "beside the needle";
}

TEST_F (EditorFixture, TheNeedleRepaintsOnlyItsOwnRectangleAndOnlyWhenThePolledValueChanges)
{
    auto& needle = onlyChildOfType<NeedleMeter>();
    editor->setVisible (true);
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);
    recorder->areas.clear(); // installing it asks for a whole repaint

    needle.setValue (0.4);
    needle.setValue (0.4);
    needle.setValue (1.7);
    needle.setValue (1.7); // held beyond the end: the needle stays put
    needle.setValue (1.0);

    // The first 0.4 repaints and its repeat does not. 1.7 moves the needle to the end and
    // repaints. The repeat of 1.7 and then 1.0 leave it where it already is.
    ASSERT_EQ (recorder->areas.size(), 2u);
    for (const auto& area : recorder->areas)
        EXPECT_TRUE (needle.getBounds().contains (area)) << area.toString();

    // Setting null lets the editor delete the recorder it owns before the fixture is torn down.
    editor->setCachedComponentImage (nullptr);
}

TEST_F (EditorFixture, TheRefreshHandsTheNeedleTheEnginesValueWithoutBallistics)
{
    auto& needle = onlyChildOfType<NeedleMeter>();
    EXPECT_EQ (needle.getValue(), 0.0) << "at rest until the first tick";

    // A loud tone through the real engine moves its needle; the editor shows exactly that.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 40; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.9f * std::sin ((float) (b * 512 + i) * 0.06f));
        processor.processBlock (block, midi);
    }
    const double engineValue = processor.getDsp()->getMeterValue (0);
    ASSERT_GT (engineValue, 0.05);

    editor->refreshMeters();
    // The editor shows the engine's value clamped to 0..1, with no smoothing in between.
    EXPECT_DOUBLE_EQ (needle.getValue(), juce::jlimit (0.0, 1.0, engineValue));
}
} // namespace KLV::Testing

namespace KLV::Testing
{
TEST (ClipLamp, LightsAtFullScaleAndRepaintsOnlyWhenItGoesOnOrOff)
{
    ClipLamp lamp;
    lamp.setSize (12, 12);
    // The lamp is lit when the level is 1 or more, and the flag says whether that step changed the
    // lit state: 1.0 lights it, 1.4 keeps it lit, 0.2 puts it out and 3.0 lights it again.
    const std::pair<double, bool> steps[] = { { 0.5, false }, { 0.999, false }, { 1.0, true }, { 1.4, false },
                                              { 0.2, true }, { 0.0, false }, { 3.0, true } };
    bool lit = false;
    for (auto [level, changes] : steps)
    {
        EXPECT_EQ (lamp.showLevel (level), changes) << level;
        lit = level >= 1.0;
        EXPECT_EQ (lamp.isLit(), lit) << level;
    }

    // Lit and dark look different.
    const auto image = [&] { return lamp.createComponentSnapshot (lamp.getLocalBounds()); };
    const auto litImage = image();
    lamp.showLevel (0.0);
    EXPECT_GT (largestChannelDifference (litImage, image()), 40);
}

TEST_F (EditorFixture, TheShellsRefreshLightsRegisteredClipLampsFromTheirMeterValues)
{
    BaseEditor bare (processor);
    auto* left = new ClipLamp();
    auto* right = new ClipLamp();
    bare.addClipLamp (left, 1);
    bare.addClipLamp (right, 2);
    EXPECT_EQ (left->getParentComponent(), &bare);
    EXPECT_TRUE (left->isVisible());

    std::vector<int> asked;
    // The callback stands in for the engine's meter values by lamp index: 1.0 for index 2 lights
    // that lamp, and 0.7 for index 1 leaves it dark. The refresh must call it once per lamp, in
    // the order the lamps were added.
    bare.refreshMeters ([&] (int index) {
        asked.push_back (index);
        return index == 2 ? 1.0 : 0.7;
    });
    EXPECT_FALSE (left->isLit());
    EXPECT_TRUE (right->isLit());
    EXPECT_EQ (asked, (std::vector<int> { 1, 2 })) << "once per lamp and tick";
}
} // namespace KLV::Testing
