#include "EditorFixture.h"

#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    /** The real panel with its program list, and the list's popup as the user sees it. */
    struct ProgramList : EditorFixture
    {
        PresetManager& list = editor->getPresetManager();

        ~ProgramList() override
        {
            // A list left open would hold the mouse and the keys of the tests that follow.
            juce::PopupMenu::dismissAllActiveMenus();
            waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        }

        /** The open list's window, once it is on the screen. */
        juce::Component* popupWindow()
        {
            juce::Component* found = nullptr;
            waitUntil ([&] {
                for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
                    if (auto* c = juce::Desktop::getInstance().getComponent (i); c != editor.get() && c->isShowing())
                        found = c;
                return found != nullptr && found->getNumChildComponents() > 0;
            });
            return found;
        }

        float gain() { return parameter (gainParameter).getValue(); }

        /** What the list shows, also when no program is selected. */
        juce::String shown() const { return list.getSelectedId() == 0 ? list.getTextWhenNothingSelected() : list.getText(); }

        /** A state as a host saves it, from an instance whose settings are set by `set`. */
        static juce::MemoryBlock stateOf (const std::function<void (OrvelleProcessor&)>& set)
        {
            OrvelleProcessor other;
            set (other);
            juce::MemoryBlock state;
            other.getStateInformation (state);
            return state;
        }

    };
} // namespace

TEST_F (ProgramList, PickingTheProgramShownLoadsItAgain)
{
    showInWindow();
    const float voiceGain = processor.getPreset (4).values[(size_t) gainParameter];
    list.loadProgram (4);
    ASSERT_EQ (list.getText(), "Voice");

    // GAIN moved, then "Voice" picked again: Return opens the list on the program shown, and
    // Return picks it. GAIN is back at 6.70.
    automate (gainParameter, 0.3f);
    list.grabKeyboardFocus();
    key (juce::KeyPress (juce::KeyPress::returnKey));
    auto* popup = popupWindow();
    ASSERT_NE (popup, nullptr);
    popup->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitUntil ([&] { return juce::approximatelyEqual (gain(), voiceGain); }));
    EXPECT_EQ (list.getText(), "Voice");
}

TEST_F (ProgramList, TheListFollowsWhatTheProcessorReportsNeverAPickOnItsWay)
{
    automate (gainParameter, 0.3f);

    // A pick the list hands on later (as its arrow keys do), and the list's look at the
    // processor before it arrives: the pick still loads, and nothing else does.
    list.setSelectedItemIndex (4, juce::sendNotificationAsync);
    list.refresh();
    ASSERT_TRUE (waitUntil ([&] { return processor.getCurrentProgram() == 4; }));
    EXPECT_FLOAT_EQ (gain(), processor.getPreset (4).values[(size_t) gainParameter]);
    EXPECT_EQ (list.getText(), "Voice");

    // The host changes the program without telling the editor: the panel's poll finds it.
    processor.setCurrentProgram (1);
    EXPECT_TRUE (waitUntil ([&] { return list.getText() == "Bassdrum"; }));
}

TEST_F (ProgramList, AfterARestoreTheListNamesAProgramOnlyWhileTheSettingsAreThatProgramsOwn)
{
    struct Case
    {
        const char* what;
        std::function<void (OrvelleProcessor&)> settings;
        juce::String shown;
    };
    const Case cases[] = {
        { "Squished, saved without its program number", [] (OrvelleProcessor& p) { p.loadProgramChosenByUser (6); }, "Squished" },
        { "Voice with GAIN moved", [] (OrvelleProcessor& p) {
              p.loadProgramChosenByUser (4);
              p.parameterState.getParameter ("Gain")->setValueNotifyingHost (0.3f);
          },
          PresetManager::ownSettingsText },
        { "the defaults", [] (OrvelleProcessor&) {}, "Default" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto state = stateOf (c.settings);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        list.refresh();
        EXPECT_EQ (shown(), c.shown);

        // A new panel on the restored instance says the same.
        OrvelleEditor another (processor);
        auto& anotherList = another.getPresetManager();
        EXPECT_EQ (anotherList.getSelectedId() == 0 ? anotherList.getTextWhenNothingSelected() : anotherList.getText(), c.shown);
    }

    // A program picked after the restore is named, also once its settings are moved.
    list.loadProgram (4);
    automate (gainParameter, 0.3f);
    list.refresh();
    EXPECT_EQ (list.getText(), "Voice");
}

TEST_F (ProgramList, TheOpenListIsLetteredAsLargeAsTheBar)
{
    // The height of the rows holding light lettering inside an area.
    const auto letteringHeight = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int top = -1, bottom = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.5f)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };

    showInWindow();
    list.setSelectedItemIndex (1, juce::dontSendNotification); // "Bassdrum"
    const auto inTheBar = list.createComponentSnapshot (list.getLocalBounds());
    const int barLettering = letteringHeight (inTheBar, list.getLocalBounds().withTrimmedRight (18).reduced (2));

    list.setSelectedItemIndex (0, juce::dontSendNotification);
    list.showPopup();
    auto* popup = popupWindow();
    ASSERT_NE (popup, nullptr);
    auto* entry = popup->getChildComponent (1); // "Bassdrum", not ticked
    ASSERT_NE (entry, nullptr);
    const auto opened = popup->createComponentSnapshot (popup->getLocalBounds());
    const int listLettering = letteringHeight (opened, entry->getBounds().reduced (2));

    SCOPED_TRACE ("in the bar " + juce::String (barLettering) + " px, open " + juce::String (listLettering) + " px");
    EXPECT_GT (barLettering, 0);
    EXPECT_GE (listLettering, barLettering);
}
} // namespace KLV::Testing
