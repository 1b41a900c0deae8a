#include "EditorFixture.h"

#include "NeedleMeter.h"
#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    using PanelHands = EditorFixture;

    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys leftWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    const juce::ModifierKeys noButton {};

    const juce::Rectangle<int> panelArea { 0, 0, 933, 254 };
    const juce::Point<float> gainCentre { 262, 118 };

    /** Counts the change gestures of every regular parameter. */
    struct AllGestures
    {
        explicit AllGestures (EditorFixture& fixture)
        {
            for (int i = 0; i < fixture.processor.getNumRegularParameters(); ++i)
                counters.push_back (std::make_unique<GestureCounter> (fixture.parameter (i)));
        }
        int begun() const
        {
            int n = 0;
            for (auto& c : counters)
                n += c->begun;
            return n;
        }
        int ended() const
        {
            int n = 0;
            for (auto& c : counters)
                n += c->ended;
            return n;
        }
        std::vector<std::unique_ptr<GestureCounter>> counters;
    };
} // namespace

TEST_F (PanelHands, TheReadoutNamesEachControlAndItsValueInThePanelsWords)
{
    struct Case
    {
        int parameter, occurrence;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { gainParameter, 0, 0.67f, "GAIN 6.70" },          { peakReductionParameter, 0, 0.49f, "PEAK REDUCTION 4.90" },
        { modeParameter, 0, 1.0f, "LIMIT" },               { modeParameter, 0, 0.0f, "COMP" },
        { vuLevelParameter, 0, 0.5f, "VU: GR" },           { vuLevelParameter, 0, 1.0f, "VU: IN" },
        { vuLevelParameter, 0, 0.0f, "VU: OUT" },          { powerParameter, 0, 1.0f, "POWER ON" },
        { powerParameter, 1, 0.0f, "POWER OFF" },
    };
    for (const auto& c : cases)
    {
        automate (c.parameter, c.value);
        EXPECT_EQ (editor->getReadoutText (controlFor (c.parameter, c.occurrence)), c.text);
    }
}

TEST_F (PanelHands, TheReadoutStandsBesideEachControlInsideThePanelAndNeverOverTheNeedle)
{
    const auto needle = onlyChildOfType<NeedleMeter>().getBounds();
    auto& readout = editor->getReadout();
    const std::pair<int, int> controls[] = { { powerParameter, 0 }, { powerParameter, 1 }, { gainParameter, 0 },
                                             { peakReductionParameter, 0 }, { modeParameter, 0 }, { vuLevelParameter, 0 } };
    for (auto [index, occurrence] : controls)
    {
        auto& control = controlFor (index, occurrence);
        editor->showReadoutFor (control);
        SCOPED_TRACE (readout.getText());
        EXPECT_TRUE (readout.isVisible());
        EXPECT_TRUE (panelArea.contains (readout.getBounds()));
        EXPECT_FALSE (readout.getBounds().intersects (needle));
        EXPECT_LE (std::abs (readout.getBounds().getCentreX() - control.getBounds().getCentreX()), 1);
        EXPECT_EQ (editor->getIndexOfChildComponent (&readout), editor->getNumChildComponents() - 1) << "drawn on top";
    }

    // A control right beside a meter sees its readout moved off the meter.
    const auto beside = ValueReadout::placeFor (120, { 380, 60, 60, 60 }, panelArea, { needle });
    EXPECT_FALSE (beside.intersects (needle));
    EXPECT_TRUE (panelArea.contains (beside));
}

TEST_F (PanelHands, DraggingGainShowsItsValueWhichGoesSoonAfterTheRelease)
{
    auto& readout = editor->getReadout();
    press (gainCentre);
    moveTo (gainCentre + juce::Point<float> (40, 0));
    EXPECT_TRUE (readout.isVisible());
    EXPECT_EQ (readout.getText(), "GAIN " + parameter (gainParameter).getCurrentValueAsText());
    EXPECT_NE (readout.getText(), "GAIN 2.35") << "follows the drag";

    release (gainCentre + juce::Point<float> (40, 0));
    EXPECT_TRUE (readout.isVisible()) << "not gone at once";
    EXPECT_TRUE (waitUntil ([&] { return ! readout.isVisible(); }));
}

TEST_F (PanelHands, RestingOnAControlShowsItsValueAndTheRestingPanelComesBackUnchanged)
{
    editor->refreshMeters(); // the needle goes to its resting place, where the refresh keeps it
    const auto resting = paint();
    auto& readout = editor->getReadout();

    press ({ 847, 120 }, noButton); // the pointer comes to rest on the meter source lever
    EXPECT_FALSE (readout.isVisible()) << "only after a moment";
    ASSERT_TRUE (waitUntil ([&] { return readout.isVisible(); }));
    EXPECT_EQ (readout.getText(), "VU: GR");
    EXPECT_GT (largestChannelDifference (resting, paint()), 0);

    press ({ 300, 220 }, noButton); // and leaves it for the bare panel
    ASSERT_TRUE (waitUntil ([&] { return ! readout.isVisible(); }));
    EXPECT_EQ (largestChannelDifference (resting, paint()), 0);
}

TEST_F (PanelHands, ShiftDragTurnsAFifthAsFarAndShiftChangingMidDragDoesNotJump)
{
    auto& gain = parameter (gainParameter);
    const double plain = 1.0 / 215.0, fine = plain / 5.0;
    const auto at = [] (float dx) { return gainCentre + juce::Point<float> (dx, 0); };

    automate (gainParameter, 0.2f);
    GestureCounter gestures (gain);
    press (at (0));
    moveTo (at (50));
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain, 1.0e-5);
    moveTo (at (50), leftWithShift); // Shift pressed without moving: no jump
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain, 1.0e-5);
    moveTo (at (100), leftWithShift);
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain + 50 * fine, 1.0e-5);
    moveTo (at (100)); // Shift released: no jump either
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain + 50 * fine, 1.0e-5);
    moveTo (at (150));
    EXPECT_NEAR (gain.getValue(), 0.2 + 100 * plain + 50 * fine, 1.0e-5);
    release (at (150));
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // A whole drag with Shift goes a fifth as far as the same drag without.
    automate (gainParameter, 0.2f);
    press (at (0), leftWithShift);
    moveTo (at (60), leftWithShift);
    release (at (60));
    EXPECT_NEAR (gain.getValue(), 0.2 + 60 * fine, 1.0e-5);
}

TEST_F (PanelHands, ShiftTurnsTheWheelAFifthAsFar)
{
    auto& gain = parameter (gainParameter);
    automate (gainParameter, 0.5f);
    wheel (gainCentre, 0.2f);
    const double plainStep = gain.getValue() - 0.5;
    EXPECT_GT (plainStep, 0.0);

    automate (gainParameter, 0.5f);
    wheel (gainCentre, 0.2f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (gain.getValue() - 0.5, plainStep / 5.0, 1.0e-5);
    EXPECT_TRUE (editor->getReadout().isVisible());
}

TEST_F (PanelHands, RightButtonPressesDragsAndReleasesOnControlsChangeNothing)
{
    int menuRequests = 0;
    editor->onSettingsMenuRequested = [&] { ++menuRequests; };
    automate (gainParameter, 0.4f);
    automate (peakReductionParameter, 0.3f);
    AllGestures gestures (*this);
    const auto before = processor.parameterState.copyState().toXmlString();
    const auto picture = paint();

    const juce::Point<float> places[] = { gainCentre, { 672, 119 }, { 847, 100 }, { 847, 150 }, { 89, 115 },
                                          { 165, 120 }, { 777, 120 }, { 898, 268 }, { 60, 270 } };
    for (auto at : places)
    {
        press (at, right);
        moveTo (at + juce::Point<float> (40, -40), right);
        moveTo (at + juce::Point<float> (-30, 50), right);
        release (at + juce::Point<float> (-30, 50));
        // and a right double-click
        click (at, right);
    }

    EXPECT_EQ (processor.parameterState.copyState().toXmlString(), before);
    EXPECT_EQ (largestChannelDifference (picture, paint()), 0);
    EXPECT_EQ (gestures.begun(), 0);
    EXPECT_EQ (menuRequests, 0) << "controls and buttons keep their right-button releases";
}

TEST_F (PanelHands, TheProgramListSitsInTheBarAndFollowsTheHostsProgramChanges)
{
    auto& selector = editor->getPresetManager();
    auto& list = selector.getList();
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (selector.getParentComponent(), editor.get());
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (433, 255, 120, 20));
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 0, 120, 20));
    EXPECT_EQ (list.getText(), "Default");

    processor.setCurrentProgram (6);
    EXPECT_TRUE (waitUntil ([&] { return list.getText() == "Squished"; }));
    EXPECT_FLOAT_EQ (parameter (gainParameter).getValue(), processor.getPreset (6).values[(size_t) gainParameter]);
}

TEST_F (PanelHands, AProgramPickedInThePanelLoadsAsOneEditEvenRightAfterARestoredState)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    AllGestures gestures (*this);

    editor->getPresetManager().getList().setSelectedItemIndex (6, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurrentProgram(), 6);
    const auto& squished = processor.getPreset (6);
    for (int k = 0; k < squished.numValues; ++k)
        EXPECT_FLOAT_EQ (parameter (k).getValue(), squished.values[(size_t) k]) << processor.getParameterId (k);
    EXPECT_FLOAT_EQ (controlFor<juce::Slider> (gainParameter).getValue(), squished.values[(size_t) gainParameter]);
    for (auto& counter : gestures.counters)
    {
        EXPECT_EQ (counter->begun, 1);
        EXPECT_EQ (counter->ended, 1);
    }
}
} // namespace KLV::Testing
