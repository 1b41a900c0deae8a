/*
 * Checks the editor shell on a real editor: the fixed layout and size of each child, the child
 * stacking order, the control-to-parameter mapping the host queries, polling, which mouse releases
 * ask for the settings menu, and the About card. The fixture's helpers controlFor, childTitled and
 * onlyChildOfType find children; click and drag send mouse events at editor coordinates. Each
 * table-driven test goes through its rows in order and tags each failure with the row's
 * description.
 */
#include "EditorFixture.h"

#include "NeedleMeter.h"
#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    using ShellTest = EditorFixture;

    // One row per child: how to find it, its expected bounds, and the component ID a control takes
    // from its parameter id. Children that are not controls have an empty ID.
    struct Placement
    {
        const char* what;
        std::function<juce::Component&(ShellTest&)> find;
        juce::Rectangle<int> bounds;
        juce::String componentId;
    };
} // namespace

TEST_F (ShellTest, PlacesEveryChildAndNamesControlsByTheirParameterId)
{
    // The 254-high panel image plus the bottom bar below it.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 933, 283));

    // Power has two controls, the lamp at index 0 and the lever at index 1, and both carry the ID
    // "Power".
    const Placement placements[] = {
        { "panel", [] (ShellTest& t) -> juce::Component& { return t.onlyChildOfType<juce::ImageComponent>(); }, { 0, 0, 933, 254 }, {} },
        { "banner", [] (ShellTest& t) -> juce::Component& { return t.childTitled ("Kelvaro"); }, { 2, 256, 171, 27 }, {} },
        { "settings", [] (ShellTest& t) -> juce::Component& { return t.childTitled ("Settings"); }, { 887, 255, 23, 27 }, {} },
        { "logo hot spot", [] (ShellTest& t) -> juce::Component& { return t.childTitled ("About"); }, { 425, 159, 81, 81 }, {} },
        { "About card", [] (ShellTest& t) -> juce::Component& { return t.editor->getAbout(); }, { 0, 0, 933, 254 }, {} },
        { "power lamp", [] (ShellTest& t) -> juce::Component& { return t.controlFor (powerParameter, 0); }, { 54, 75, 70, 81 }, "Power" },
        { "power lever", [] (ShellTest& t) -> juce::Component& { return t.controlFor (powerParameter, 1); }, { 128, 55, 75, 130 }, "Power" },
        { "gain knob", [] (ShellTest& t) -> juce::Component& { return t.controlFor (gainParameter); }, { 185, 37, 154, 162 }, "Gain" },
        { "peak reduction knob", [] (ShellTest& t) -> juce::Component& { return t.controlFor (peakReductionParameter); }, { 595, 38, 154, 162 }, "PeakRedc" },
        { "mode lever", [] (ShellTest& t) -> juce::Component& { return t.controlFor (modeParameter); }, { 740, 55, 75, 130 }, "Mode" },
        { "needle", [] (ShellTest& t) -> juce::Component& { return t.onlyChildOfType<NeedleMeter>(); }, { 368, 38, 196, 109 }, {} },
        { "meter source lever", [] (ShellTest& t) -> juce::Component& { return t.controlFor (vuLevelParameter); }, { 810, 55, 75, 130 }, "VULevel" },
    };

    for (const auto& p : placements)
    {
        auto& child = p.find (*this);
        EXPECT_EQ (child.getBounds(), p.bounds) << p.what;
        EXPECT_EQ (child.getComponentID(), p.componentId) << p.what;
        // This holds for the closed About card too: it stays visible but sits at child index 0,
        // beneath everything else.
        EXPECT_TRUE (child.isVisible()) << p.what;
    }

    // The version line of the card.
    auto& label = editor->getAbout().getVersionLabel();
    EXPECT_EQ (label.getText(), "VERSION 3.0.0 BUILD 336");
    EXPECT_EQ (label.getPosition(), juce::Point<int> (575, 55));
    EXPECT_EQ (label.getHeight(), 14);
    // At least as wide as the text's measured width, so the version line is shown in full.
    EXPECT_GE ((float) label.getWidth(), juce::GlyphArrangement::getStringWidth (label.getFont(), label.getText()));
}

TEST_F (ShellTest, ControlsStackInCreationOrderAboveTheShell)
{
    const juce::Component* expected[] = {
        &controlFor (powerParameter, 0), &controlFor (powerParameter, 1), &controlFor (gainParameter),
        &controlFor (peakReductionParameter), &controlFor (modeParameter), &onlyChildOfType<NeedleMeter>(),
        &controlFor (vuLevelParameter),
    };
    // The controls take consecutive child indices in creation order, with the needle between the
    // mode lever and the meter source lever.
    const int first = editor->getIndexOfChildComponent (expected[0]);
    // The controls stack above the logo's hot spot.
    EXPECT_GT (first, editor->getIndexOfChildComponent (&childTitled ("About")));
    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_EQ (editor->getIndexOfChildComponent (expected[i]), first + i) << i;
}

TEST_F (ShellTest, KeepsItsSizeWhenAHostResizesIt)
{
    editor->setSize (500, 700);
    // The fixed size holds whatever size is asked for.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 933, 283));
}

TEST_F (ShellTest, TellsTheHostWhichParameterIsUnderTheMouse)
{
    // Host positions follow creation order: the gain-reduction meter comes first.
    EXPECT_EQ (editor->getControlParameterIndex (controlFor (gainParameter)), 2);
    EXPECT_EQ (editor->getControlParameterIndex (controlFor (peakReductionParameter)), 3);
    // Both power controls map to the same host position.
    EXPECT_EQ (editor->getControlParameterIndex (controlFor (powerParameter, 0)), 1);
    EXPECT_EQ (editor->getControlParameterIndex (controlFor (powerParameter, 1)), 1);
    EXPECT_EQ (editor->getControlParameterIndex (controlFor (modeParameter)), 4);
    EXPECT_EQ (editor->getControlParameterIndex (controlFor (vuLevelParameter)), 5);
    // Only controls bound to a parameter map; the needle, the panel image and the editor itself
    // give -1.
    EXPECT_EQ (editor->getControlParameterIndex (onlyChildOfType<NeedleMeter>()), -1);
    EXPECT_EQ (editor->getControlParameterIndex (onlyChildOfType<juce::ImageComponent>()), -1);
    EXPECT_EQ (editor->getControlParameterIndex (*editor), -1);

    juce::Component stranger;
    stranger.setComponentID ("NotAParameter");
    // An ID that names no parameter also gives -1.
    EXPECT_EQ (editor->getControlParameterIndex (stranger), -1);
}

TEST_F (ShellTest, EveryShellPollsFromTheStartForItsMetersAndTheProgramList)
{
    EXPECT_TRUE (editor->isPolling());

    // Even one without meters: its program list follows the host.
    BaseEditor bare (processor);
    // A shell without meters still polls, so its program list follows program changes made by the
    // host.
    EXPECT_TRUE (bare.isPolling());
}

TEST_F (ShellTest, RightButtonReleasesAnywhereAskForTheMenuLeftButtonReleasesOnlyOnTheGear)
{
    int requests = 0;
    // Counts the requests instead of opening a menu.
    editor->onSettingsMenuRequested = [&] { ++requests; };
    const auto right = juce::ModifierKeys::rightButtonModifier;

    struct Case
    {
        const char* where;
        juce::Point<float> at;
        juce::ModifierKeys buttons;
        int requestsAfter;
    };
    // The counts add up: each right-button release adds one wherever it lands, controls and the
    // program list included; a left-button release adds one only at the gear.
    const Case cases[] = {
        { "panel, left button", { 300, 220 }, juce::ModifierKeys::leftButtonModifier, 0 },
        { "panel, right button", { 300, 220 }, right, 1 },
        { "empty bottom bar", { 600, 270 }, right, 2 },
        { "gain knob", { 262, 118 }, right, 3 },
        { "power lever", { 165, 120 }, right, 4 },
        { "meter source lever", { 847, 120 }, right, 5 },
        { "needle meter", { 466, 90 }, right, 6 },
        { "program list", { 490, 265 }, right, 7 },
        { "gain knob, left button", { 262, 118 }, juce::ModifierKeys::leftButtonModifier, 7 },
        { "settings button", { 898, 268 }, juce::ModifierKeys::leftButtonModifier, 8 },
    };
    for (const auto& c : cases)
    {
        click (c.at, c.buttons);
        EXPECT_EQ (requests, c.requestsAfter) << c.where;
    }
}

TEST_F (ShellTest, TheLogoOpensTheAboutCardAndAClickOnItClosesIt)
{
    auto& about = editor->getAbout();
    // A new editor keeps the card at the bottom of the stack, behind the panel.
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), 0) << "a new editor shows the panel";
    EXPECT_FALSE (about.isOpen());

    click ({ 465, 199 }); // the circular logo
    EXPECT_TRUE (about.isOpen());
    // Opening raises the card above every control.
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), editor->getNumChildComponents() - 1);

    // The version line takes its own clicks; the card stays open.
    const auto onLabel = about.getVersionLabel().getBounds().getCentre().toFloat();
    click (onLabel);
    EXPECT_TRUE (about.isOpen());

    // A knob behind the card cannot be reached while it is open; the click closes the card.
    const float gainBefore = parameter (gainParameter).getValue();
    // The drag starts inside the gain knob's bounds, but the open card takes it: the card closes
    // and the gain is unchanged.
    drag ({ 262, 118 }, { 60, 0 });
    EXPECT_FALSE (about.isOpen());
    // Closing returns the card to index 0.
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), 0);
    EXPECT_FLOAT_EQ (parameter (gainParameter).getValue(), gainBefore);

    // Opening it again from the menu's side keeps it open when it already is.
    editor->showAbout();
    // showAbout only opens the card; a second call does not toggle it shut.
    editor->showAbout();
    EXPECT_TRUE (about.isOpen());
}

TEST_F (ShellTest, ALeftClickOnThePanelAwayFromTheControlsDoesNothing)
{
    // The whole parameter state, as XML, should come out of the click unchanged.
    const auto before = processor.parameterState.copyState().toXmlString();
    click ({ 300, 220 });
    EXPECT_FALSE (editor->getAbout().isOpen());
    EXPECT_EQ (processor.parameterState.copyState().toXmlString(), before);
}
} // namespace KLV::Testing
