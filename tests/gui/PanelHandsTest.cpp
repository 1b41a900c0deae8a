/*
 * Google Test cases that drive the editor fixture with simulated presses, drags, wheel turns,
 * right clicks and paints, then check the panel's value readout, fine Shift dragging, right-button
 * menus and the program list. Each fixture test works through the shared editor and processor: it
 * sets parameters with automate, sends pointer events, and then reads parameter values, gesture
 * counts, the readout's text and bounds, or compares painted images. AllGestures totals begin and
 * end gestures across all regular parameters, so a test can prove an action started no edit at
 * all. One plain test calls ValueReadout::placeFor directly, with no editor.
 */
#include "EditorFixture.h"

#include "NeedleMeter.h"
#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    using PanelHands = EditorFixture;

    // Modifier sets passed to press, moveTo and click; noButton moves the pointer with no button
    // held, which the tests use to make the hand hover or rest.
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys leftWithShift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    const juce::ModifierKeys noButton {};

    const juce::Rectangle<int> panelArea { 0, 0, 933, 254 };
    // A point on the GAIN knob in editor coordinates at scale 1, shared by the drag, wheel and
    // right-click tests.
    const juce::Point<float> gainCentre { 262, 118 };

    /** Counts the change gestures of every regular parameter. */
    struct AllGestures
    {
        // Makes one counter per regular parameter, for indices 0 up to getNumRegularParameters() -
        // 1; each counter sits behind a unique_ptr, so it keeps its address when the vector grows.
        explicit AllGestures (EditorFixture& fixture)
        {
            for (int i = 0; i < fixture.processor.getNumRegularParameters(); ++i)
                counters.push_back (std::make_unique<GestureCounter> (fixture.parameter (i)));
        }
        // Totals the begun counts of all counters; this is zero when there are no regular
        // parameters.
        int begun() const
        {
            int n = 0;
            for (auto& c : counters)
                n += c->begun;
            return n;
        }
        // Totals the ended counts, in the same way as begun.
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

TEST_F (PanelHands, TheReadoutStandsInTheBarBelowEachControlClearOfWhatElseIsThere)
{
    auto& readout = editor->getReadout();
    // The strip directly below the 254-pixel-high panel, running from y 254 to 283 across the full
    // width.
    const juce::Rectangle<int> bar { 0, 254, 933, 29 };
    const juce::Rectangle<int> barItems[] = { childTitled ("Settings").getBounds(), editor->getPresetManager().getBounds(),
                                              childTitled ("Kelvaro").getBounds() };
    const std::pair<int, int> controls[] = { { powerParameter, 0 }, { powerParameter, 1 }, { gainParameter, 0 },
                                             { peakReductionParameter, 0 }, { modeParameter, 0 }, { vuLevelParameter, 0 } };
    // Sets the widest text first, so that the widest plate is the one checked against the bar's
    // edges and items.
    automate (peakReductionParameter, 1.0f); // the longest text: "PEAK REDUCTION 10.00"
    for (auto [index, occurrence] : controls)
    {
        auto& control = controlFor (index, occurrence);
        editor->showReadoutFor (control);
        SCOPED_TRACE (readout.getText());
        EXPECT_TRUE (readout.isVisible());
        EXPECT_TRUE (bar.contains (readout.getBounds())) << "off the panel's lettering, needle and controls";
        for (const auto& item : barItems)
            EXPECT_FALSE (readout.getBounds().intersects (item));
        // The last child index means the readout paints above every sibling.
        EXPECT_EQ (editor->getIndexOfChildComponent (&readout), editor->getNumChildComponents() - 1) << "drawn on top";
    }

    // Where the bar is free below a control, the readout stands right below it.
    for (const int index : { gainParameter, peakReductionParameter, modeParameter })
    {
        editor->showReadoutFor (controlFor (index));
        // The one-pixel tolerance allows for rounding when the plate is centred under a control of
        // odd width.
        EXPECT_LE (std::abs (readout.getBounds().getCentreX() - controlFor (index).getBounds().getCentreX()), 1) << readout.getText();
    }
}

// A plain test that calls the static placement function with no editor.
TEST (ReadoutPlace, TheNearestFreeStretchOfTheRowWideEnoughOrElseTheWidest)
{
    const juce::Rectangle<int> row { 0, 100, 500, 30 };
    using R = juce::Rectangle<int>;
    // Free stretches of the row lie from 100 to 200 (100 wide) and from 300 to 460 (160 wide). The
    // expected plates keep 4 px from each item: a 60-wide plate centred at 120 would start at 90,
    // over the first item, so it slides to 104. A plate centred at 240 moves to 136, which ends at
    // 196. A 200-wide plate fits nowhere and takes the widest stretch less the margins, 304 to
    // 456, which is 152 wide.
    const juce::Array<R> items { R (0, 102, 100, 26), R (200, 102, 100, 26), R (460, 102, 40, 26) };
    struct Case
    {
        const char* what;
        int width, controlCentre, expectedX, expectedWidth;
    };
    const Case cases[] = {
        { "below the control", 60, 150, 120, 60 },
        { "slid along to stay clear", 60, 120, 104, 60 },
        { "over an item: to the nearer side", 60, 240, 136, 60 },
        { "past the last item", 60, 480, 396, 60 },
        { "too wide for the first stretch", 120, 150, 304, 120 },
        { "too wide for any: the widest stretch", 200, 150, 304, 152 },
    };
    for (const auto& c : cases)
    {
        // The control is a 20-pixel square centred on controlCentre; its y of 20 lies above the
        // row.
        const auto plate = ValueReadout::placeFor (c.width, { c.controlCentre - 10, 20, 20, 20 }, row, items);
        // Only x and width vary between cases; y is always the items' top of 102, and the height
        // is ValueReadout::height.
        EXPECT_EQ (plate, juce::Rectangle<int> (c.expectedX, 102, c.expectedWidth, ValueReadout::height)) << c.what;
    }
}

TEST_F (PanelHands, TheReadoutIsLetteredAtLeastAsLargeAsThePanelsLabelsAtEverySize)
{
    // The height of the rows that hold lettering: light pixels on the black plate, dark ones
    // on the metal.
    const auto letteringHeight = [] (const juce::Image& image, juce::Rectangle<int> area, bool light) {
        int top = -1, bottom = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto brightness = image.getPixelAt (x, y).getPerceivedBrightness();
                if (light ? brightness > 0.7f : brightness < 0.2f)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        return top < 0 ? 0 : bottom - top + 1;
    };
    // The GAIN label's area at scale 1; it is scaled to match each painted size.
    const juce::Rectangle<int> gainLabel { 228, 200, 76, 30 };
    auto& readout = editor->getReadout();

    for (const float scale : { 0.8f, 0.9f, 1.0f, 1.1f })
    {
        editor->showReadoutFor (controlFor (gainParameter));
        const auto image = paint (scale);
        // Scales a scale-1 rectangle to image pixels. At 1.1 the label becomes (250.8, 220, 83.6,
        // 33), which rounds to the nearest integers.
        const auto scaled = [scale] (juce::Rectangle<int> r) { return (r.toFloat() * scale).toNearestInt(); };
        const int label = letteringHeight (image, scaled (gainLabel), false);
        // The readout's bounds are in scale-1 editor coordinates like the label's. reduced (3)
        // scans only the inside of the plate.
        const int text = letteringHeight (image, scaled (readout.getBounds().reduced (3)), true);
        SCOPED_TRACE ("scale " + juce::String (scale) + ": label " + juce::String (label) + " px, readout " + juce::String (text) + " px");
        // A zero label height would let the next check pass for any readout, so it must be
        // positive first.
        EXPECT_GT (label, 0);
        EXPECT_GE (text, label);
    }
}

TEST_F (PanelHands, AfterADragOrATurnTheReadoutStaysWhileTheHandRestsOnTheControl)
{
    auto& readout = editor->getReadout();
    // Polls the millisecond counter until the readout's hide delay plus a 300 ms margin has
    // passed.
    const auto waitLongerThanTheReadoutLingers = [] {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ValueReadout::hideDelayMilliseconds + 300;
        waitUntil ([until] { return juce::Time::getMillisecondCounter() > until; });
    };
    const auto offTheKnob = juce::Point<float> (300, 230);

    press (gainCentre);
    moveTo (gainCentre + juce::Point<float> (40, 0));
    EXPECT_TRUE (readout.isVisible());
    EXPECT_EQ (readout.getText(), "GAIN " + parameter (gainParameter).getCurrentValueAsText());
    EXPECT_NE (readout.getText(), "GAIN 2.35") << "follows the drag";
    release (gainCentre + juce::Point<float> (40, 0));
    waitLongerThanTheReadoutLingers();
    // The release happens 40 px right of the centre, still on the knob, so the readout stays.
    EXPECT_TRUE (readout.isVisible()) << "the hand still rests on the knob after the drag";

    // Moving with no button held takes the hand off the knob; the readout must then hide within
    // waitUntil's wait.
    moveTo (offTheKnob, noButton);
    EXPECT_TRUE (waitUntil ([&] { return ! readout.isVisible(); }));

    moveTo (gainCentre, noButton);
    // A wheel turn while hovering shows the readout in the same way a drag does.
    wheel (gainCentre, 0.2f);
    EXPECT_TRUE (readout.isVisible());
    waitLongerThanTheReadoutLingers();
    EXPECT_TRUE (readout.isVisible()) << "the hand still rests on the knob after the turn";
    moveTo (offTheKnob, noButton);
    EXPECT_TRUE (waitUntil ([&] { return ! readout.isVisible(); }));

    // A drag that ends off the knob lets the readout go soon after.
    press (gainCentre);
    // A drag 100 px straight down ends below the knob, so after release nothing keeps the readout
    // up.
    moveTo (gainCentre + juce::Point<float> (0, 100));
    release (gainCentre + juce::Point<float> (0, 100));
    EXPECT_TRUE (waitUntil ([&] { return ! readout.isVisible(); }));
}

TEST_F (PanelHands, RestingOnAControlShowsItsValueAndTheRestingPanelComesBackUnchanged)
{
    // Both pictures need the needle at rest, so the meters are refreshed before the first paint.
    editor->refreshMeters(); // the needle goes to its resting place, where the refresh keeps it
    const auto resting = paint();
    auto& readout = editor->getReadout();

    // A press with no button acts as a hover move, which brings the hand to rest on the lever.
    press ({ 847, 120 }, noButton); // the pointer comes to rest on the meter source lever
    EXPECT_FALSE (readout.isVisible()) << "only after a moment";
    ASSERT_TRUE (waitUntil ([&] { return readout.isVisible(); }));
    EXPECT_EQ (readout.getText(), "VU: GR");
    // A positive difference shows the readout is actually painted, not just flagged visible.
    EXPECT_GT (largestChannelDifference (resting, paint()), 0);

    press ({ 300, 220 }, noButton); // and leaves it for the bare panel
    ASSERT_TRUE (waitUntil ([&] { return ! readout.isVisible(); }));
    // A zero difference shows that hiding the readout leaves no trace on the panel.
    EXPECT_EQ (largestChannelDifference (resting, paint()), 0);
}

TEST_F (PanelHands, ShiftDragTurnsAFifthAsFarAndShiftChangingMidDragDoesNotJump)
{
    auto& gain = parameter (gainParameter);
    // A horizontal drag moves the gain by 1/215 per pixel, and by a fifth of that with Shift.
    // Traced: 50 plain pixels plus 50 Shift pixels give 0.2 + 60/215 ≈ 0.479, and 50 more plain
    // pixels give 0.2 + 110/215 ≈ 0.712.
    const double plain = 1.0 / 215.0, fine = plain / 5.0;
    const auto at = [] (float dx) { return gainCentre + juce::Point<float> (dx, 0); };

    automate (gainParameter, 0.2f);
    GestureCounter gestures (gain);
    press (at (0));
    moveTo (at (50));
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain, 1.0e-5);
    // Only the modifier changes at the same position, so the value must stay put.
    moveTo (at (50), leftWithShift); // Shift pressed without moving: no jump
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain, 1.0e-5);
    moveTo (at (100), leftWithShift);
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain + 50 * fine, 1.0e-5);
    moveTo (at (100)); // Shift released: no jump either
    EXPECT_NEAR (gain.getValue(), 0.2 + 50 * plain + 50 * fine, 1.0e-5);
    moveTo (at (150));
    EXPECT_NEAR (gain.getValue(), 0.2 + 100 * plain + 50 * fine, 1.0e-5);
    release (at (150));
    // Changing Shift mid-drag must not split the drag into more than one gesture.
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // A whole drag with Shift goes a fifth as far as the same drag without.
    automate (gainParameter, 0.2f);
    press (at (0), leftWithShift);
    moveTo (at (60), leftWithShift);
    release (at (60));
    // 60 px with Shift held throughout gives 0.2 + 12/215 ≈ 0.256.
    EXPECT_NEAR (gain.getValue(), 0.2 + 60 * fine, 1.0e-5);
}

TEST_F (PanelHands, ShiftTurnsTheWheelAFifthAsFar)
{
    auto& gain = parameter (gainParameter);
    automate (gainParameter, 0.5f);
    wheel (gainCentre, 0.2f);
    // The plain wheel step is measured here rather than assumed, and the Shift step is compared
    // against it.
    const double plainStep = gain.getValue() - 0.5;
    EXPECT_GT (plainStep, 0.0);

    automate (gainParameter, 0.5f);
    wheel (gainCentre, 0.2f, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (gain.getValue() - 0.5, plainStep / 5.0, 1.0e-5);
    EXPECT_TRUE (editor->getReadout().isVisible());
}

TEST_F (PanelHands, ARightButtonReleaseAnywhereOpensTheMenuAndChangesNothing)
{
    int menuRequests = 0;
    editor->onSettingsMenuRequested = [&] { ++menuRequests; };
    automate (gainParameter, 0.4f);
    automate (peakReductionParameter, 0.3f);
    AllGestures gestures (*this);
    // XML of all parameter state and a picture of the panel, kept so the end of the test can show
    // nothing changed.
    const auto before = processor.parameterState.copyState().toXmlString();
    const auto picture = paint();

    const juce::Point<float> places[] = { gainCentre, { 672, 119 }, { 847, 100 }, { 847, 150 }, { 89, 115 },
                                          { 165, 120 }, { 777, 120 }, { 898, 268 }, { 60, 270 },
                                          { 490, 265 }, { 465, 120 }, { 300, 220 }, { 700, 270 } };
    for (auto at : places)
    {
        // Each place gets a right-button press, two drag moves and a release, then a right click,
        // so two right releases per place.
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
    // 13 places with two releases each give 26 requests.
    EXPECT_EQ (menuRequests, 2 * (int) std::size (places)) << "one menu for each release, on a control too";
    EXPECT_FALSE (editor->getReadout().isVisible());

    // A right click on the open About card closes the card and opens nothing else.
    for (auto at : { juce::Point<float> { 300, 120 }, juce::Point<float> { 800, 125 } })
    {
        // The card is reopened for each point, since a right click closes it.
        editor->showAbout();
        ASSERT_TRUE (editor->getAbout().isOpen());
        menuRequests = 0;
        click (at, right);
        EXPECT_FALSE (editor->getAbout().isOpen());
        EXPECT_EQ (menuRequests, 0);
    }
}

TEST_F (PanelHands, TheProgramListSitsInTheBarAndFollowsTheHostsProgramChanges)
{
    auto& selector = editor->getPresetManager();
    auto& list = selector.getList();
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (selector.getParentComponent(), editor.get());
    // The selector is a direct child of the editor, fixed at this spot in the bar.
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (433, 255, 120, 20));
    EXPECT_EQ (list.getText(), "Default");

    // The list may catch up with the host's change later, so the test polls for its text.
    processor.setCurrentProgram (6);
    EXPECT_TRUE (waitUntil ([&] { return list.getText() == "Squished"; }));
    EXPECT_FLOAT_EQ (parameter (gainParameter).getValue(), processor.getPreset (6).values[(size_t) gainParameter]);
}

TEST_F (PanelHands, AProgramPickedInThePanelLoadsAsOneEditEvenRightAfterARestoredState)
{
    // A save and restore comes first, so the program pick follows a restored state.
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
    // Each regular parameter must see exactly one begin and one end: the program loads as a single
    // edit per parameter.
    for (auto& counter : gestures.counters)
    {
        EXPECT_EQ (counter->begun, 1);
        EXPECT_EQ (counter->ended, 1);
    }
}
} // namespace KLV::Testing
