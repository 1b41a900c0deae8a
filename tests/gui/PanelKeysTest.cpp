/*
 * Google Test cases for keyboard handling: while the panel is at rest its keys belong to the host,
 * and Tab hands them to one control at a time. The PanelKeys fixture puts the editor in a window,
 * silences the settings menu and gives the editor the focus before any key is sent. Its helpers
 * send Tab presses, walk the focus to a given control and wait for queued messages. The tests
 * compare parameter XML before and after each key and check where the focus, the key holder and
 * the focus mark end up. They also check that the About card keeps the keys while it is open.
 */
#include "EditorFixture.h"

#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    using K = juce::KeyPress;

    /** The panel's keys: the host's until Tab hands them to a control. */
    class PanelKeys : public EditorFixture
    {
    public:
        // The editor must be in a window before it can take the keyboard focus, so showInWindow
        // runs first.
        PanelKeys()
        {
            showInWindow();
            // The settings menu would open a popup of its own.
            editor->onSettingsMenuRequested = [] {};
            // The window system's first focus messages arrive before any key, as they do on a
            // desktop.
            editor->grabKeyboardFocus();
            settle();
        }

        // Parameter state as XML text, compared before and after keys to prove no value changed.
        juce::String state() { return processor.parameterState.copyState().toXmlString(); }
        /** Lets the messages waiting (a button's click, the window's focus) arrive. */
        static void settle()
        {
            // Waits 50 ms by polling the millisecond counter, so that queued messages are handled.
            const auto until = juce::Time::getMillisecondCounter() + 50;
            waitUntil ([until] { return juce::Time::getMillisecondCounter() > until; });
        }
        juce::Component* focused() const { return juce::Component::getCurrentlyFocusedComponent(); }
        // Presses Tab the given number of times and returns true only if every press was used. key
        // runs before the &&, so a refused press does not stop the later presses.
        bool tab (int times = 1, juce::ModifierKeys modifiers = {})
        {
            bool used = true;
            for (int i = 0; i < times; ++i)
                used = key (K (K::tabKey, modifiers, 0)) && used;
            return used;
        }
        juce::Component& holder()
        {
            // Throws rather than return null, so a test that expects a holder fails at once
            // instead of dereferencing nothing.
            auto* holding = editor->getFocus().getHolder();
            if (holding == nullptr)
                throw std::runtime_error ("nothing holds the keys");
            return *holding;
        }
        /** Hands the keys to the control of the parameter through Tab. */
        void handTo (juce::Component& control)
        {
            // The first Tab takes the keys from rest. Up to 20 more Tabs walk on until the control
            // is focused. The ASSERT ends only this helper, not the calling test.
            tab();
            for (int i = 0; i < 20 && focused() != &control; ++i)
                tab();
            ASSERT_EQ (focused(), &control);
        }

        // Transport and editing keys a host keeps for itself.
        const K hostKeys[6] = { K (K::endKey), K (K::homeKey), K (K::spaceKey), K (K::returnKey), K (K::upKey), K (K::pageUpKey) };
    };

    // Points in editor coordinates at scale 1.
    const juce::Point<float> gainCentre { 262, 118 };
    const juce::Point<float> peakReductionCentre { 672, 119 };
    const juce::Point<float> powerLever { 165, 120 };
    // A spot in the bar clear of the program list and the buttons.
    const juce::Point<float> emptyBar { 600, 270 };
} // namespace

TEST_F (PanelKeys, AClickOrADragAnywhereLeavesTheKeysWithTheHost)
{
    struct Case
    {
        const char* what;
        std::function<void (PanelKeys&)> gesture;
    };
    // The cases cover a click or drag on each kind of control, a press on the list and clicks on
    // empty panel and bar. The last case first hands the keys to a control and then clicks
    // another.
    const Case cases[] = {
        { "a click on GAIN", [] (PanelKeys& t) { t.click (gainCentre); } },
        { "a tiny drag on GAIN", [] (PanelKeys& t) { t.drag (gainCentre, { 0, -1 }); } },
        { "a click on POWER's lever", [] (PanelKeys& t) { t.click (powerLever); } },
        { "a click on POWER's lamp", [] (PanelKeys& t) { t.click ({ 89, 115 }); } },
        { "a click on COMP/LIMIT", [] (PanelKeys& t) { t.click ({ 777, 120 }); } },
        { "a click on the meter source lever", [] (PanelKeys& t) { t.click ({ 847, 120 }); } },
        { "a press on the program list", [] (PanelKeys& t) { t.press ({ 493, 265 }); } },
        { "a click on the settings button", [] (PanelKeys& t) { t.click ({ 898, 268 }); } },
        { "a click on the panel", [] (PanelKeys& t) { t.click ({ 300, 220 }); } },
        { "a click on the bar", [] (PanelKeys& t) { t.click (emptyBar); } },
        { "a click on GAIN while PEAK REDUCTION holds the keys",
          [] (PanelKeys& t) {
              t.handTo (t.controlFor (peakReductionParameter));
              t.click (gainCentre);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both values are reset on each pass, so an earlier case cannot leave them at an end where
        // a key would have no effect.
        automate (gainParameter, 0.5f);
        automate (peakReductionParameter, 0.5f);
        c.gesture (*this);
        // Ends any press left open, such as the press on the program list, before the keys are
        // tried.
        release ({ 300, 220 });
        const auto before = state();

        for (const auto& hostKey : hostKeys)
            EXPECT_FALSE (key (hostKey)) << hostKey.getTextDescription();

        EXPECT_EQ (state(), before);
        // After any pointer gesture the focus rests on the editor, with no holder and no mark.
        EXPECT_EQ (focused(), editor.get()) << "the panel itself rests with the focus";
        EXPECT_EQ (editor->getFocus().getHolder(), nullptr);
        EXPECT_FALSE (editor->getFocusMark().isVisible());
    }
}

TEST_F (PanelKeys, TabWalksTheControlsInPanelOrderWithTheMarkRoundEach)
{
    auto& mark = editor->getFocusMark();
    auto& list = editor->getPresetManager().getList();
    // The click leaves the panel at rest, so the first Tab starts the walk.
    click (gainCentre);

    // Panel order runs from the POWER lamp and lever through GAIN, PEAK REDUCTION, COMP/LIMIT and
    // the meter source to the program list and Settings, then wraps back to the lamp.
    juce::Component* const forwards[] = {
        &controlFor (powerParameter, 0), &controlFor (powerParameter, 1), &controlFor (gainParameter),
        &controlFor (peakReductionParameter), &controlFor (modeParameter), &controlFor (vuLevelParameter), &list,
        &childTitled ("Settings"), &controlFor (powerParameter, 0),
    };
    for (auto* expected : forwards)
    {
        EXPECT_TRUE (tab());
        EXPECT_EQ (focused(), expected) << expected->getTitle();
        EXPECT_EQ (&holder(), expected);
        EXPECT_TRUE (mark.isVisible());
        // The mark is the holder's bounds in editor coordinates grown by 3 px on every side: a 40
        // by 40 control gives a 46 by 46 mark.
        EXPECT_EQ (mark.getBounds(), editor->getLocalArea (expected, expected->getLocalBounds()).expanded (3))
            << expected->getTitle();
    }

    // From the wrapped-round lamp, Shift-Tab steps back to Settings.
    EXPECT_TRUE (tab (1, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (focused(), &childTitled ("Settings"));

    // From the resting panel, Shift-Tab starts at the end.
    click (emptyBar);
    EXPECT_TRUE (tab (1, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (focused(), &childTitled ("Settings"));

    // A screen reader moves the focus without Tab: the mark is there as soon as a key acts.
    auto& peakReduction = controlFor (peakReductionParameter);
    // Focus taken directly, not through Tab, has no mark until the first key is used.
    peakReduction.grabKeyboardFocus();
    EXPECT_TRUE (key (K (K::upKey)));
    EXPECT_EQ (&holder(), &peakReduction);
    EXPECT_TRUE (mark.isVisible());
    EXPECT_EQ (mark.getBounds(), peakReduction.getBounds().expanded (3));
}

TEST_F (PanelKeys, EscapeGivesTheKeysBackAndTheyGoToTheHostAgain)
{
    click (emptyBar);
    // From rest, three Tabs reach the lamp, the lever and then GAIN.
    EXPECT_TRUE (tab (3));
    ASSERT_EQ (focused(), &controlFor (gainParameter));
    automate (gainParameter, 0.5f);
    EXPECT_TRUE (key (K (K::upKey)));
    // Up raises a knob by 0.01: 0.5 becomes 0.51.
    EXPECT_NEAR (parameter (gainParameter).getValue(), 0.51f, 1.0e-5);

    EXPECT_TRUE (key (K (K::escapeKey)));
    EXPECT_EQ (focused(), editor.get());
    EXPECT_FALSE (editor->getFocusMark().isVisible());
    const auto before = state();
    for (const auto& hostKey : hostKeys)
        EXPECT_FALSE (key (hostKey)) << hostKey.getTextDescription();
    // A second Escape, with nothing holding the keys, goes unused.
    EXPECT_FALSE (key (K (K::escapeKey))) << "with the keys at rest, Escape is the host's too";
    EXPECT_EQ (state(), before);
}

TEST_F (PanelKeys, KeysTurnKnobsAndFlipLeversEachChangeOneEditAndSpaceIsTheHosts)
{
    struct Case
    {
        const char* what;
        int parameter, occurrence;
        float before;
        K key;
        float after;
    };
    const auto shift = juce::ModifierKeys::shiftModifier;
    // Arrows step knobs by 0.01 and by 0.002 with Shift. Page keys step by 0.1, clamped, so 0.95
    // plus 0.1 gives 1.0. Home and End jump to the ends. Return flips the levers and steps the
    // meter source GR (0.5), IN (1.0), OUT (0.0) round; Up and Down move it between OUT and GR.
    const Case cases[] = {
        { "Up", gainParameter, 0, 0.5f, K (K::upKey), 0.51f },
        { "Right", gainParameter, 0, 0.5f, K (K::rightKey), 0.51f },
        { "Down", gainParameter, 0, 0.5f, K (K::downKey), 0.49f },
        { "Left", peakReductionParameter, 0, 0.5f, K (K::leftKey), 0.49f },
        { "Shift-Up", gainParameter, 0, 0.5f, K (K::upKey, shift, 0), 0.502f },
        { "Shift-Down", peakReductionParameter, 0, 0.5f, K (K::downKey, shift, 0), 0.498f },
        { "Page Up", gainParameter, 0, 0.5f, K (K::pageUpKey), 0.6f },
        { "Page Down", gainParameter, 0, 0.5f, K (K::pageDownKey), 0.4f },
        { "Page Up at the top", gainParameter, 0, 0.95f, K (K::pageUpKey), 1.0f },
        { "Home", gainParameter, 0, 0.5f, K (K::homeKey), 0.0f },
        { "End", peakReductionParameter, 0, 0.5f, K (K::endKey), 1.0f },
        { "Return on the power lever", powerParameter, 1, 1.0f, K (K::returnKey), 0.0f },
        { "Return on the power lamp", powerParameter, 0, 0.0f, K (K::returnKey), 1.0f },
        { "Return on the mode lever", modeParameter, 0, 0.0f, K (K::returnKey), 1.0f },
        { "Return steps GR to IN", vuLevelParameter, 0, 0.5f, K (K::returnKey), 1.0f },
        { "Return steps IN round to OUT", vuLevelParameter, 0, 1.0f, K (K::returnKey), 0.0f },
        { "Up moves OUT to GR", vuLevelParameter, 0, 0.0f, K (K::upKey), 0.5f },
        { "Down moves GR to OUT", vuLevelParameter, 0, 0.5f, K (K::downKey), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        automate (c.parameter, c.before);
        auto& control = controlFor (c.parameter, c.occurrence);
        handTo (control);
        // The counter is made after handTo, so it counts only the key's gesture.
        GestureCounter gestures (parameter (c.parameter));

        EXPECT_TRUE (key (c.key));

        EXPECT_NEAR (parameter (c.parameter).getValue(), c.after, 1.0e-5);
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
        EXPECT_TRUE (editor->getFocusMark().isVisible());
        // The readout shows the control's own words after the key.
        EXPECT_EQ (editor->getReadout().getText(), editor->getReadoutText (control));

        // Space runs a host's transport: no control on the panel takes it.
        const auto before = state();
        // Space is tried on every holder in turn and must go unused.
        EXPECT_FALSE (key (K (K::spaceKey)));
        EXPECT_EQ (state(), before);
    }
}

TEST_F (PanelKeys, KeysWithCtrlAltOrMetaAndKeysTheHolderDoesNotUseGoToTheHost)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* what;
        std::function<juce::Component&(PanelKeys&)> holder;
        K key;
    };
    // Each lambda picks its holder from the fixture when the case runs, since the controls belong
    // to the fixture.
    const auto gain = [] (PanelKeys& t) -> juce::Component& { return t.controlFor (gainParameter); };
    const auto lever = [] (PanelKeys& t) -> juce::Component& { return t.controlFor (powerParameter, 1); };
    const auto source = [] (PanelKeys& t) -> juce::Component& { return t.controlFor (vuLevelParameter); };
    const auto settings = [] (PanelKeys& t) -> juce::Component& { return t.childTitled ("Settings"); };
    const auto list = [] (PanelKeys& t) -> juce::Component& { return t.editor->getPresetManager().getList(); };
    const Case cases[] = {
        { "Ctrl-Up on GAIN", gain, K (K::upKey, ctrl, 0) },
        { "Alt-End on GAIN", gain, K (K::endKey, alt, 0) },
        { "Meta-Home on GAIN", gain, K (K::homeKey, command, 0) },
        { "Ctrl-Shift-Down on GAIN", gain, K (K::downKey, ctrl | shift, 0) },
        { "Alt-Escape on GAIN", gain, K (K::escapeKey, alt, 0) },
        { "a letter on GAIN", gain, K ('r') },
        { "Delete on GAIN", gain, K (K::deleteKey) },
        { "Ctrl-Return on the power lever", lever, K (K::returnKey, ctrl, 0) },
        { "Up on the power lever", lever, K (K::upKey) },
        { "Alt-Up on the meter source lever", source, K (K::upKey, alt, 0) },
        { "Ctrl-Return on the settings button", settings, K (K::returnKey, ctrl, 0) },
        { "Space on the settings button", settings, K (K::spaceKey) },
        { "Ctrl-Down on the program list", list, K (K::downKey, ctrl, 0) },
        { "Space on the program list", list, K (K::spaceKey) },
    };
    int menuRequests = 0;
    editor->onSettingsMenuRequested = [&] { ++menuRequests; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& holder = c.holder (*this);
        handTo (holder);
        const auto before = state();
        // The selected program is recorded too, since a key on the list could change it without
        // touching parameter state.
        const auto program = editor->getPresetManager().getList().getSelectedItemIndex();

        EXPECT_FALSE (key (c.key));
        // Waits so that any click the key queued, such as one from the settings button, lands
        // before the checks.
        settle();

        EXPECT_EQ (state(), before);
        EXPECT_EQ (editor->getPresetManager().getList().getSelectedItemIndex(), program);
        EXPECT_EQ (focused(), &holder) << "the keys stay where they were handed";
    }
    EXPECT_EQ (menuRequests, 0);
}

TEST_F (PanelKeys, TabWithCtrlAltOrMetaGoesToTheHostAndThePanelLetsGoOfTheKeys)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    // Ctrl, Ctrl-Shift and Alt with Tab, each tried from a holding control and from rest.
    for (int modifiers : { (int) ctrl, ctrl | shift, (int) juce::ModifierKeys::altModifier })
    {
        for (juce::Component* start : std::initializer_list<juce::Component*> { &controlFor (gainParameter), editor.get() })
        {
            if (start == editor.get())
                click (emptyBar);
            else
                handTo (*start);
            const auto before = state();

            EXPECT_FALSE (key (K (K::tabKey, modifiers, 0)));

            // The panel gives the focus up entirely, leaving no component focused.
            EXPECT_EQ (focused(), nullptr);
            EXPECT_FALSE (editor->getFocusMark().isVisible());
            EXPECT_EQ (state(), before);
        }
    }
}

TEST_F (PanelKeys, TheAboutCardHoldsWhatIsBeneathItAndEscapeAlwaysClosesIt)
{
    auto& about = editor->getAbout();
    // The keys are handed to GAIN first, to show the card takes them and hides the mark.
    handTo (controlFor (gainParameter));
    editor->showAbout();
    EXPECT_FALSE (editor->getFocusMark().isVisible());
    EXPECT_TRUE (about.hasKeyboardFocus (true));
    const auto before = state();

    // The bar stays live, but neither a press on it nor Tab takes the keys past the card.
    for (auto at : { emptyBar, juce::Point<float> { 898, 268 } })
    {
        click (at);
        EXPECT_TRUE (about.isOpen());
        EXPECT_TRUE (about.hasKeyboardFocus (true));
    }
    // Every Tab stays with the card, with Ctrl, Alt or Meta too, so Escape still reaches it.
    for (int modifiers : { 0, (int) juce::ModifierKeys::shiftModifier, (int) juce::ModifierKeys::ctrlModifier,
                           juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier,
                           (int) juce::ModifierKeys::altModifier, (int) juce::ModifierKeys::commandModifier })
    {
        // Tab with any of these modifiers is used by the card and the focus stays inside it.
        EXPECT_TRUE (tab (1, modifiers));
        EXPECT_TRUE (about.hasKeyboardFocus (true));
    }
    for (auto keyCode : { K::endKey, K::returnKey, K::upKey, K::homeKey })
        EXPECT_FALSE (key (K (keyCode)));
    EXPECT_EQ (state(), before);
    EXPECT_TRUE (about.isOpen());
    EXPECT_TRUE (about.hasKeyboardFocus (true));
    EXPECT_FALSE (editor->getFocusMark().isVisible());

    // Should the focus reach a control or the program list beneath some other way (a screen
    // reader moves it), its keys change nothing, the card takes the focus back, and Escape
    // from there still closes the card.
    auto& list = editor->getPresetManager().getList();
    const int program = list.getSelectedItemIndex();
    // Focus is forced beneath the card before each key, because the card takes it back after every
    // key.
    const std::pair<juce::Component*, std::vector<int>> beneathKeys[] = {
        { &list, { K::downKey, K::downKey, K::endKey } },
        { &controlFor (gainParameter), { K::upKey, K::endKey, K::returnKey } },
    };
    for (const auto& [beneath, keyCodes] : beneathKeys)
    {
        for (auto keyCode : keyCodes)
        {
            beneath->grabKeyboardFocus();
            key (K (keyCode));
            EXPECT_TRUE (about.hasKeyboardFocus (true));
        }
    }
    // Lets queued messages arrive before checking that the list and parameters did not move.
    settle();
    EXPECT_EQ (list.getSelectedItemIndex(), program);
    EXPECT_EQ (state(), before);
    EXPECT_TRUE (about.isOpen());
    // Focus is left on the list to show that Escape from beneath still closes the card.
    list.grabKeyboardFocus();

    EXPECT_TRUE (key (K (K::escapeKey)));
    EXPECT_FALSE (about.isOpen());
    EXPECT_EQ (focused(), editor.get());

    // The keyboard reaches the controls again, from the start.
    EXPECT_TRUE (tab());
    EXPECT_EQ (focused(), &controlFor (powerParameter, 0));
}
} // namespace KLV::Testing
