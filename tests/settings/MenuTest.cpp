#include "InfoReport.h"
#include "Menu.h"
#include "RecordingMenuServices.h"
#include "StandInEditor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KLV;

namespace
{
/** The popup as lines: "* " marks a ticked item, "- " an unticked one, "> " a submenu whose
    items follow indented; "---" is a separator. Each item ends with "=" and its number. */
juce::StringArray describe (const juce::PopupMenu& popup, const juce::String& indent = {})
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + "> " + item.text);
            // Recurses with two more spaces, so submenu items sit indented under their heading.
            lines.addArray (describe (*item.subMenu, indent + "  "));
        }
        else
            lines.add (indent + (item.isTicked ? "* " : "- ") + item.text + " =" + juce::String (item.itemID)
                       + (item.isEnabled ? "" : " (disabled)"));
    }
    return lines;
}

// Collects the text of every ticked item at any depth, cut from the described lines between the "*
// " mark and the " =" before its number.
juce::StringArray ticked (const juce::PopupMenu& popup)
{
    juce::StringArray names;
    for (const auto& line : describe (popup))
        if (line.trimStart().startsWith ("* "))
            names.add (line.trimStart().fromFirstOccurrenceOf ("* ", false, false).upToFirstOccurrenceOf (" =", false, false));
    return names;
}

struct SettingsMenu : ::testing::Test
{
    // Every test starts from a menu that has already run loadSettings once.
    SettingsMenu() { menu->loadSettings(); }
    // The global scale factor belongs to the whole process. Resetting it to 1 keeps one test's
    // size choice from changing the ticks or scale seen by the next test.
    ~SettingsMenu() override { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }

    juce::File settingsFile() const { return juce::File (menu->getSettingsPath()); }

    Testing::RecordingMenuServices services;
    OrvelleProcessor processor;
    Testing::StandInEditor editor { processor };
    // Held by pointer, so a test can destroy the menu while the services still hold its pending
    // callbacks.
    std::unique_ptr<Menu> menu = std::make_unique<Menu> (editor, services);
};
} // namespace

TEST_F (SettingsMenu, PopupOffersEveryEntryWithTheCurrentChoicesTicked)
{
    const juce::StringArray expected {
        "> Knob Mode",
        "  * Linear =1",
        "  - Circular =2",
        "> Knob Sensitivity",
        "  * Normal =3",
        "  - Medium =4",
        "  - Low =5",
        "> GUI Size",
        "  - XS (80%) =6",
        "  - S (90%) =7",
        "  * M (100%) =8",
        "  - L (110%) =9",
        "  - XL (150%) =10",
        "  - XXL (200%) =11",
        "---",
        "- Check for Updates... =12",
        "- Open Manual... =13",
        "- About... =14",
        "---",
        "- Plugin/DAW Info... =15",
        "- Save Preset... =16",
    };
    // Item numbers run from 1 to 16 in menu order, and separators carry no number.
    EXPECT_EQ (describe (menu->createPopup()), expected);
}

TEST_F (SettingsMenu, TicksFollowTheChoices)
{
    menu->handleChoice (Menu::sensitivityLow);
    EXPECT_EQ (ticked (menu->createPopup()), (juce::StringArray { "Linear", "Low", "M (100%)" }));

    menu->handleChoice (Menu::knobModeCircular);
    menu->handleChoice (Menu::uiSizeXXL);
    EXPECT_EQ (ticked (menu->createPopup()), (juce::StringArray { "Circular", "Low", "XXL (200%)" }));

    // The size ticked is the one in effect, which another panel of the process may have set.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    EXPECT_EQ (ticked (menu->createPopup()), (juce::StringArray { "Circular", "Low", "XL (150%)" }));
    juce::Desktop::getInstance().setGlobalScaleFactor (1.25f);
    // 1.25 matches no size entry, so nothing under GUI Size is ticked: the tick reads the scale in
    // effect, not a stored choice.
    EXPECT_EQ (ticked (menu->createPopup()), (juce::StringArray { "Circular", "Low" }));
}

TEST_F (SettingsMenu, ChoosingAPreferenceAppliesItAtOnceAndSavesIt)
{
    struct Case
    {
        Menu::MenuChoice choice;
        const char* key;
        const char* word;
        std::function<bool()> applied;
    };
    // Builds a check that every knob of the editor has the given style and drag distance. The
    // cases use 215, 290 and 370 for normal, medium and low.
    const auto knobs = [this] (juce::Slider::SliderStyle style, int distance) {
        return [this, style, distance] {
            for (auto* knob : editor.knobs)
                if (knob->getSliderStyle() != style || knob->getMouseDragSensitivity() != distance)
                    return false;
            return true;
        };
    };
    const auto scale = [] (float factor) {
        return [factor] { return juce::approximatelyEqual (juce::Desktop::getInstance().getGlobalScaleFactor(), factor); };
    };
    const auto linear = juce::Slider::RotaryHorizontalVerticalDrag;

    // The cases run in order and build on each other. The sensitivity cases expect Rotary because
    // circular was chosen just before them, and the last case returns the size to M.
    const Case cases[] {
        // Choosing the entry that is already ticked applies and writes it again.
        { Menu::knobModeLinear, "knob_mode", "linear", knobs (linear, 215) },
        { Menu::knobModeCircular, "knob_mode", "circular", knobs (juce::Slider::Rotary, 215) },
        { Menu::sensitivityMedium, "knob_sensitivity", "medium", knobs (juce::Slider::Rotary, 290) },
        { Menu::sensitivityLow, "knob_sensitivity", "low", knobs (juce::Slider::Rotary, 370) },
        { Menu::sensitivityNormal, "knob_sensitivity", "normal", knobs (juce::Slider::Rotary, 215) },
        { Menu::uiSizeXS, "gui_size", "xs", scale (0.8f) },
        { Menu::uiSizeS, "gui_size", "s", scale (0.9f) },
        { Menu::uiSizeL, "gui_size", "l", scale (1.1f) },
        { Menu::uiSizeXL, "gui_size", "xl", scale (1.5f) },
        { Menu::uiSizeXXL, "gui_size", "xxl", scale (2.0f) },
        { Menu::uiSizeM, "gui_size", "m", scale (1.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.word);
        // Deleting the file first proves that this choice itself wrote it. The three-property
        // check shows that every preference is written, not just the one that changed.
        settingsFile().deleteFile();

        menu->handleChoice (c.choice);

        EXPECT_TRUE (c.applied());
        const auto saved = juce::JSON::parse (settingsFile());
        EXPECT_EQ (saved.getProperty (c.key, {}).toString(), c.word);
        EXPECT_EQ (saved.getDynamicObject()->getProperties().size(), 3);
    }
}

TEST_F (SettingsMenu, VerticalFadersKeepTheirStyleButTakeTheDragDistance)
{
    // Added after the fixture's knobs, so knobs[0] is still one of the editor's own knobs.
    auto* fader = editor.knobs.add (new juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox));

    menu->setKnobMode (Menu::knobModeCircular);
    menu->setKnobSensitivity (Menu::sensitivityMedium);

    EXPECT_EQ (editor.knobs[0]->getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (fader->getSliderStyle(), juce::Slider::LinearVertical);
    // The fader takes medium's drag distance of 290 but keeps its linear vertical style.
    EXPECT_EQ (fader->getMouseDragSensitivity(), 290);
}

TEST_F (SettingsMenu, ShowHandsOverThePopupAndActsOnItsAnswer)
{
    menu->show();
    ASSERT_EQ (services.popups.size(), 1u);
    EXPECT_EQ (describe (services.popups[0].menu), describe (menu->createPopup()));

    // The recorded answer runs the same callback a real pick in the popup would.
    services.popups[0].answer (Menu::showAbout);
    EXPECT_EQ (editor.aboutShown, 1);
}

TEST_F (SettingsMenu, DismissingThePopupDoesNothing)
{
    menu->show();
    // 0 is what a dismissed popup answers, and 17 is past the last item number, 16. Neither may
    // write settings or reach the editor or any service.
    services.popups[0].answer (0);
    menu->handleChoice (17);

    EXPECT_FALSE (settingsFile().exists());
    EXPECT_EQ (editor.aboutShown, 0);
    EXPECT_TRUE (services.addresses.isEmpty());
    EXPECT_TRUE (services.messages.empty());
    EXPECT_TRUE (services.saveDialogs.empty());
}

TEST_F (SettingsMenu, UpdatesOpenTheMakersSecurePage)
{
    // Exactly one address is opened, and it must be an https page.
    menu->handleChoice (Menu::checkForUpdates);

    ASSERT_EQ (services.addresses.size(), 1);
    EXPECT_TRUE (services.addresses[0].startsWith ("https://kelvaro.example/")) << services.addresses[0];
}

TEST_F (SettingsMenu, ManualOpensTheInstalledCopyElseTheOnlineOne)
{
    menu->handleChoice (Menu::openManual);
    ASSERT_EQ (services.addresses.size(), 1);
    EXPECT_EQ (services.addresses[0], "https://kelvaro.example/files/content/products/tarrow_kx-22/Kelvaro_Orvelle_Manual.pdf");
    EXPECT_TRUE (services.openedFiles.isEmpty());

   #if JUCE_LINUX || JUCE_BSD
    // The copy `make run` installs for the user, then the packaged one, which is preferred.
    const juce::File installed[] { services.getUserDataFolder().getChildFile ("doc/orvelle/Orvelle.pdf"),
                                   services.getSystemDataFolder().getChildFile ("doc/orvelle/Orvelle.pdf") };
   #else
    // On other platforms a single installed location is looked for.
    const juce::File installed[] { services.getGlobalApplicationsFolder().getChildFile ("Kelvaro/Manuals/Orvelle.pdf") };
   #endif
    // Copies are created one after another, so on Linux and BSD the second pass has both copies
    // and must open the packaged one. The address count stays at 1, so no online page is opened
    // once a copy exists.
    for (const auto& copy : installed)
    {
        copy.create();
        services.openedFiles.clear();
        menu->handleChoice (Menu::openManual);
        EXPECT_EQ (services.openedFiles, juce::Array<juce::File> { copy });
        EXPECT_EQ (services.addresses.size(), 1);
    }
}

TEST_F (SettingsMenu, WithNothingToOpenWithTheMenuSaysSoAndWhere)
{
    // Without an opener, each entry must instead show one message attached to the editor. The
    // message names the missing tool and ends with the target on its own line: the online address,
    // or the installed path once one exists.
    services.hasOpener = false;
    const auto packaged = services.getSystemDataFolder().getChildFile ("doc/orvelle/Orvelle.pdf");
    struct Case
    {
        Menu::MenuChoice choice;
        bool installed;
        juce::String where;
    };
    const Case cases[] = {
        { Menu::openManual, false, "https://kelvaro.example/files/content/products/tarrow_kx-22/Kelvaro_Orvelle_Manual.pdf" },
        { Menu::checkForUpdates, false, "https://kelvaro.example/account/" },
       #if JUCE_LINUX || JUCE_BSD
        { Menu::openManual, true, packaged.getFullPathName() },
       #endif
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // Created only in the last case, so the earlier cases see no installed copy.
        if (c.installed)
            packaged.create();
        services.messages.clear();
        menu->handleChoice (c.choice);
        ASSERT_EQ (services.messages.size(), 1u);
        EXPECT_TRUE (services.messages[0].text.contains ("xdg-utils")) << services.messages[0].text;
        EXPECT_TRUE (services.messages[0].text.endsWith ("\n" + c.where)) << services.messages[0].text;
        EXPECT_EQ (services.messages[0].associatedComponent, &editor);
    }

    // With the opener back, no message appears.
    services.hasOpener = true;
    services.messages.clear();
    menu->handleChoice (Menu::openManual);
    EXPECT_TRUE (services.messages.empty());
}

TEST_F (SettingsMenu, InformationReportIsShownInAMessageBoxOfTheEditor)
{
    // Prepared so the report carries a real set-up; the message text must match a report built
    // from the same processor.
    processor.prepareToPlay (48000.0, 512);
    menu->handleChoice (Menu::showInfo);

    ASSERT_EQ (services.messages.size(), 1u);
    EXPECT_EQ (services.messages[0].title, "Orvelle");
    EXPECT_EQ (services.messages[0].text, InfoReport::build (processor));
    EXPECT_EQ (services.messages[0].associatedComponent, &editor);
}

TEST_F (SettingsMenu, SavePresetAsksForAFileInTheDocumentsFolder)
{
    // The dialog is recorded, not shown. It must start in the documents folder and filter for
    // header files.
    menu->handleChoice (Menu::exportPreset);

    ASSERT_EQ (services.saveDialogs.size(), 1u);
    EXPECT_EQ (services.saveDialogs[0].title, "Save Preset...");
    EXPECT_EQ (services.saveDialogs[0].startFolder, services.getUserDocumentsFolder());
    EXPECT_EQ (services.saveDialogs[0].filePattern, "*.h");
}

TEST_F (SettingsMenu, AnswersArrivingAfterTheEditorClosedDoNothing)
{
    // Leaves a popup and a save dialog pending, then destroys the menu before answering them. None
    // of the answers may show About, change the knobs, write settings under the application data
    // folder or create the chosen file.
    menu->show();
    menu->savePreset();
    const auto target = services.getUserDocumentsFolder().getChildFile ("late.h");

    menu.reset();
    services.popups[0].answer (Menu::showAbout);
    services.popups[0].answer (Menu::knobModeCircular);
    services.saveDialogs[0].answer (target);

    EXPECT_EQ (editor.aboutShown, 0);
    EXPECT_EQ (editor.knobs[0]->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_FALSE (juce::File (services.getUserApplicationDataFolder()).exists());
    EXPECT_FALSE (target.exists());
}
