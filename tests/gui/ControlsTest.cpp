/*
 * Checks the editor's image-strip controls: which frame a knob, lamp or lever shows for a
 * parameter value, and how the painted editor matches those frames at double scale. It also checks
 * how drags, clicks, double-clicks and snapping turn pointer input into parameter changes. Mouse
 * input goes through the fixture's window so that it arrives as a user's would. GestureCounter
 * checks how many host gestures each interaction begins and ends.
 */
#include "EditorFixture.h"

#include <cmath>

#include "EditorResources.h"
#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    using ControlsTest = EditorFixture;
} // namespace

TEST (FilmstripFrames, TruncateTheValueOnTheFrameScaleAndStayInsideTheStrip)
{
    struct Case
    {
        int frames;
        double minimum, maximum, value;
        int frame;
    };
    // The frame is the value's position in the range times (frames − 1), truncated: 0.999 × 100 is
    // 99.9, so frame 99, and with 2 frames 0.99 stays frame 0. Values outside the range clamp to
    // the end frames, and an empty range or NaN gives frame 0.
    const Case cases[] = {
        { 101, 0.0, 1.0, 0.0, 0 },     { 101, 0.0, 1.0, 1.0, 100 },    { 101, 0.0, 1.0, 0.999, 99 },
        { 3, 0.0, 2.0, 1.0, 1 },       { 3, 0.0, 2.0, 2.0, 2 },        { 2, 0.0, 1.0, 0.99, 0 },
        { 101, 0.0, 1.0, -0.5, 0 },    { 101, 0.0, 1.0, 7.0, 100 },    { 101, 1.0, 1.0, 1.0, 0 },
        { 101, 0.0, 1.0, std::nan (""), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (frameForValue (c.frames, c.minimum, c.maximum, c.value), c.frame)
            << c.frames << " frames, " << c.value << " in " << c.minimum << ".." << c.maximum;
}

TEST_F (ControlsTest, KnobsShowTheFrameOfTheirParametersSinglePrecisionValue)
{
    auto& gain = controlFor<Knob> (gainParameter);
    // 0.235 × 100 is 23.5, truncated to 23.
    EXPECT_EQ (gain.getFrameIndex(), 23) << "default 0.235";
    EXPECT_EQ (controlFor<Knob> (peakReductionParameter).getFrameIndex(), 0);

    // Host values arrive as floats: 0.57 is 0.5699999928, which is frame 56.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.57f, 56 }, { 0.65f, 64 }, { 0.88f, 87 }, { 1.0f, 100 } };
    // 0.65f and 0.88f also sit just below their decimal values, which is why they land on 64 and
    // 87 rather than 65 and 88.
    for (auto [value, frame] : cases)
    {
        automate (gainParameter, value);
        EXPECT_EQ (gain.getFrameIndex(), frame) << value;
    }
}

TEST_F (ControlsTest, LeversAndLampFollowTheirParameters)
{
    auto& lamp = controlFor<Toggle> (powerParameter, 0);
    auto& powerLever = controlFor<Toggle> (powerParameter, 1);
    auto& modeLever = controlFor<Toggle> (modeParameter);
    auto& sourceLever = controlFor<ThreeWaySwitch> (vuLevelParameter);

    // Defaults: lamp lit, power lever up, mode lever down (COMP), source lever right (GR).
    EXPECT_EQ (lamp.getFrameIndex(), 1);
    EXPECT_EQ (powerLever.getFrameIndex(), 0);
    EXPECT_EQ (modeLever.getFrameIndex(), 1);
    EXPECT_EQ (sourceLever.getFrameIndex(), 1);

    automate (powerParameter, 0.0f); // "Off" moves both power controls
    EXPECT_EQ (lamp.getFrameIndex(), 0);
    EXPECT_EQ (powerLever.getFrameIndex(), 1);

    automate (modeParameter, 1.0f); // "Limit"
    EXPECT_EQ (modeLever.getFrameIndex(), 0);

    // Values map onto the lever from top to bottom: 1.0 up (frame 0), 0.5 middle (frame 1), 0 down
    // (frame 2).
    const std::pair<float, int> sources[] = { { 1.0f, 0 } /* Input: up */, { 0.0f, 2 } /* Output: down */, { 0.5f, 1 } };
    for (auto [value, frame] : sources)
    {
        automate (vuLevelParameter, value);
        EXPECT_EQ (sourceLever.getFrameIndex(), frame) << value;
    }
}

TEST_F (ControlsTest, AtScaleTwoEachControlIsItsFrameAtFullResolution)
{
    automate (gainParameter, 0.57f);
    automate (powerParameter, 0.0f);
    automate (vuLevelParameter, 1.0f);
    const auto shot = paint (2.0f);
    ASSERT_EQ (shot.getWidth(), 1866);

    struct Case
    {
        const char* what;
        juce::Component& control;
        const char* image;
        int frames, frame;
    };
    const Case cases[] = {
        { "gain knob at 0.57", controlFor (gainParameter), "KnobGain_png", 101, 56 },
        { "dark lamp", controlFor (powerParameter, 0), "Power_png", 2, 0 },
        { "power lever down", controlFor (powerParameter, 1), "PowerSwitch_png", 2, 1 },
        { "source lever up", controlFor (vuLevelParameter), "VUSwitch_png", 3, 0 },
    };
    for (const auto& c : cases)
    {
        const auto area = c.control.getBounds() * 2;
        const auto strip = productImage (c.image);
        // Each strip stacks its frames vertically, so one frame is the strip's height divided by
        // the frame count. The chosen frame is cut out and resized to the control's doubled bounds
        // for comparison.
        const int h = strip.getHeight() / c.frames;
        auto expected = strip.getClippedImage ({ 0, c.frame * h, strip.getWidth(), h })
                            .rescaled (area.getWidth(), area.getHeight(), juce::Graphics::highResamplingQuality);
        // The lamp and levers are stretched a little to fit; the knob is drawn pixel for pixel.
        const int tolerance = strip.getWidth() == area.getWidth() ? 2 : 60;
        EXPECT_LE (largestChannelDifference (shot.getClippedImage (area), expected), tolerance) << c.what;
    }
}

TEST_F (ControlsTest, KnobsDragLinearlyOverTheirSensitivityAndOneDragIsOneGesture)
{
    auto& knob = controlFor<Knob> (peakReductionParameter);
    auto& value = parameter (peakReductionParameter);
    const juce::Point<float> centre { 672, 119 };

    // Defaults: the full range in 215 pixels, right or up.
    GestureCounter gestures (value);
    // Dragging 215 pixels right covers the whole range in one press, move and release, which must
    // begin and end exactly one gesture.
    drag (centre, { 215, 0 });
    EXPECT_NEAR (value.getValue(), 1.0f, 1e-6f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    automate (peakReductionParameter, 0.0f);
    drag (centre, { 0, -215 });
    EXPECT_NEAR (value.getValue(), 1.0f, 1e-6f);

    automate (peakReductionParameter, 0.3f);
    drag (centre, { 100, 100 }); // right raises, down lowers
    // The 100 pixels right and the 100 pixels down cancel, leaving 0.3.
    EXPECT_NEAR (value.getValue(), 0.3f, 1e-6f);

    for (int pixels : { 290, 370 }) // medium and low sensitivity
    {
        knob.setMouseDragSensitivity (pixels);
        automate (peakReductionParameter, 0.0f);
        drag (centre, { 107.5f, 0 });
        // At 290 pixels, a 107.5-pixel drag is 107.5 / 290 ≈ 0.371 of the range; at 370 pixels it
        // is about 0.291.
        EXPECT_NEAR (value.getValue(), 107.5f / (float) pixels, 1e-4f) << pixels;
    }
}

TEST_F (ControlsTest, InTheCircularModeAKnobFollowsThePointersAngle)
{
    controlFor<Knob> (gainParameter).setSliderStyle (juce::Slider::Rotary);
    const juce::Point<float> centre { 262, 118 };

    // The arc runs clockwise from 1.2 pi to 2.8 pi: twelve o'clock is the middle, three o'clock
    // is (2.5 - 1.2) / 1.6 of the way.
    drag (centre + juce::Point<float> (0, -60), { 0.5f, 0 });
    // The press lands straight above the centre, at twelve o'clock, and a half-pixel move keeps it
    // there, so the value is the middle of the arc.
    EXPECT_NEAR (parameter (gainParameter).getValue(), 0.5f, 0.01f);
    drag (centre + juce::Point<float> (0, -60), { 60, 60 });
    // Moving by (60, 60) from there puts the pointer 60 pixels right of the centre, at three
    // o'clock: 1.3 / 1.6 = 0.8125.
    EXPECT_NEAR (parameter (gainParameter).getValue(), 1.3f / 1.6f, 0.01f);
}

TEST_F (ControlsTest, DoubleClickReturnsAKnobToItsDefault)
{
    automate (gainParameter, 0.8f);
    const juce::Point<float> centre { 262, 118 };
    auto& peer = showInWindow();
    // Two presses 100 ms apart make a double-click.
    const auto start = juce::Time::currentTimeMillis() + 5000;
    const std::pair<int, juce::int64> events[] = {
        { juce::ModifierKeys::leftButtonModifier, 0 }, { 0, 10 }, { juce::ModifierKeys::leftButtonModifier, 100 }, { 0, 110 }
    };
    // Sent straight to the window's peer with explicit times, because the fixture's own send
    // spaces presses a second apart.
    for (auto [buttons, time] : events)
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys (buttons),
                               juce::MouseInputSource::defaultPressure, 0.0f, start + time);
    // 0.235 is the gain default, so the value of 0.8 set above must be gone.
    EXPECT_NEAR (parameter (gainParameter).getValue(), 0.235f, 1e-6f);
}

TEST_F (ControlsTest, ClickingEitherPowerControlSwitchesPowerAsOneGesture)
{
    // The counter starts before the automation, but automation sets the value without a gesture,
    // so only the two clicks are counted.
    GestureCounter gestures (parameter (powerParameter));
    automate (powerParameter, 0.0f);

    click ({ 89, 115 }); // the lamp
    EXPECT_EQ (parameter (powerParameter).getCurrentValueAsText(), "On");
    // Turning power on with the lamp also moves the lever up, to frame 0.
    EXPECT_EQ (controlFor<Toggle> (powerParameter, 1).getFrameIndex(), 0);

    click ({ 165, 120 }); // the lever
    EXPECT_EQ (parameter (powerParameter).getCurrentValueAsText(), "Off");
    EXPECT_EQ (controlFor<Toggle> (powerParameter, 0).getFrameIndex(), 0);
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);
}

TEST_F (ControlsTest, TheMeterSourceLeverPicksThePositionUnderThePointer)
{
    auto& source = parameter (vuLevelParameter);
    // Lower on screen (larger y) picks Output, the middle picks GainRed and the top picks Input,
    // matching the lever's down, middle and up frames.
    const std::pair<float, const char*> cases[] = { { 180.0f, "Output" }, { 120.0f, "GainRed" }, { 60.0f, "Input" } };
    for (auto [y, text] : cases)
    {
        click ({ 847, y });
        EXPECT_EQ (source.getCurrentValueAsText(), juce::String (text)) << y;
    }
}

TEST (KnobSnapping, ReturnsTheValueOfTheFirstThresholdAtOrAboveTheProposal)
{
    Knob knob ("KnobGain_png", 101, { 0, 0, 154, 162 });
    EXPECT_DOUBLE_EQ (knob.snapValue (0.42, juce::Slider::absoluteDrag), 0.42) << "off by default";

    knob.snapEnabled = 1;
    knob.snapThresholds = { 0.3, 0.6, 0.8 };
    knob.snapValues = { 0.0, 0.5 };
    // 0.2 meets the first threshold, 0.3, and snaps to 0.0. 0.6 equals the second threshold and
    // takes 0.5. 0.9 is above every threshold and yields 1.0.
    const std::pair<double, double> cases[] = { { 0.2, 0.0 }, { 0.6, 0.5 }, { 0.7, 0.0 }, { 0.9, 1.0 } };
    for (auto [proposed, snapped] : cases)
        EXPECT_DOUBLE_EQ (knob.snapValue (proposed, juce::Slider::absoluteDrag), snapped) << proposed;
}
} // namespace KLV::Testing
