/*
 * Drives the settings menu of the real panel. Popups and save dialogs go to the run's
 * RecordingMenuServices instead of the screen, and each test answers the recorded one itself. The
 * tests check that the gear and a right-button release open the menu, that choices restyle the
 * knobs and reach the JSON settings file, and that an export writes one line per control. They
 * also check that a new editor applies the file, and that the GUI Size submenu disables sizes that
 * do not fit the services' screenArea.
 */
#include "EditorFixture.h"

#include "../settings/FileBytes.h"
#include "../settings/RecordingMenuServices.h"
#include "OrvelleParameters.h"

namespace KLV::Testing
{
namespace
{
    /** The real panel with the test run's services, which every editor's menu uses: its
        settings file is removed and the interface scale restored afterwards, so no other test
        finds them. */
    struct RealPanelMenu : EditorFixture
    {
        // The services are shared by the whole run, so the counts are taken when the test starts,
        // and the checks compare against those counts rather than against absolute sizes.
        RecordingMenuServices& services = testRunServices();
        const size_t popupsBefore = services.popups.size();
        const size_t dialogsBefore = services.saveDialogs.size();

        ~RealPanelMenu() override
        {
            // A leftover file or scale would change the panels of later tests, since every editor
            // reads the file.
            settingsFile().deleteFile();
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        }

        juce::File settingsFile() const { return juce::File (editor->getMenu().getSettingsPath()); }
    };

    // The recursive iterator also reaches ticks inside submenus; names come in menu order, so the
    // expected lists read knob mode, sensitivity, then size.
    juce::StringArray tickedItems (const juce::PopupMenu& popup)
    {
        juce::StringArray names;
        for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
            if (it.getItem().isTicked)
                names.add (it.getItem().text);
        return names;
    }
} // namespace

TEST_F (RealPanelMenu, TheGearOpensTheMenuAndItsChoicesReachThePanelsKnobs)
{
    // Inside the gear's bounds of x 887–909 and y 255–281.
    click ({ 898, 268 });
    ASSERT_EQ (services.popups.size(), popupsBefore + 1);
    // The ticks a new panel starts with.
    EXPECT_EQ (tickedItems (services.popups.back().menu), (juce::StringArray { "Linear", "Normal", "M (100%)" }));

    // Stands in for the user's pick; the knobs change and the file is written at once.
    services.popups.back().answer (Menu::knobModeCircular);
    for (auto* knob : editor->getKnobs())
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (juce::JSON::parse (settingsFile())["knob_mode"].toString(), "circular");

    // A right-button release on the panel opens the same menu.
    click ({ 300, 220 }, juce::ModifierKeys::rightButtonModifier);
    // The right-button release records a second popup.
    EXPECT_EQ (services.popups.size(), popupsBefore + 2);
}

TEST_F (RealPanelMenu, TheExportListsEveryControlOfThePanel)
{
    // Non-default values for mode, meter source and power, so that the export shows each control's
    // value and the name for that value.
    automate (modeParameter, 1.0f);
    automate (vuLevelParameter, 1.0f);
    automate (powerParameter, 0.0f);
    const auto target = services.getUserDocumentsFolder().getChildFile ("real.h");
    target.getParentDirectory().createDirectory();

    // savePreset only asks for a dialog; nothing is written until the dialog is answered with a
    // file.
    editor->getMenu().savePreset();
    ASSERT_EQ (services.saveDialogs.size(), dialogsBefore + 1);
    services.saveDialogs.back().answer (target);

    // Power is listed twice because both the lamp and the lever are bound to it: the export has
    // one line per control.
    EXPECT_EQ (bytesOf (target), "Preset for Orvelle\r\n\r\n"
                                 "Gain: 0.235\r\n"
                                 "PeakRedc: 0\r\n"
                                 "Power: 0 Off\r\n"
                                 "Power: 0 Off\r\n"
                                 "Mode: 1 Limit\r\n"
                                 "VULevel: 2 Input\r\n");
    target.deleteFile();
}

TEST_F (RealPanelMenu, ANewPanelAppliesTheSettingsFile)
{
    // The file is written before the editor is built, because a new editor reads it in its
    // constructor.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xl"})");

    OrvelleEditor panel (processor);

    ASSERT_EQ (panel.getKnobs().size(), 2);
    for (auto* knob : panel.getKnobs())
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
        EXPECT_EQ (knob->getMouseDragSensitivity(), 370);
    }
    // "xl" gives a global scale of 1.5, the XL (150%) entry.
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    // createPopup builds the menu without showing it, so its ticks can be read.
    EXPECT_EQ (tickedItems (panel.getMenu().createPopup()), (juce::StringArray { "Circular", "Low", "XL (150%)" }));
}
} // namespace KLV::Testing

namespace KLV::Testing
{
namespace
{
    /** The GUI Size entries of a popup: their text, and whether each can be chosen. */
    std::vector<std::pair<juce::String, bool>> sizeEntries (const juce::PopupMenu& popup)
    {
        // Only the top level is searched for the "GUI Size" entry; a size that does not fit stays
        // in the list, disabled, and a disabled note line follows the sizes.
        std::vector<std::pair<juce::String, bool>> entries;
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
            if (it.getItem().text == "GUI Size" && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator size (*it.getItem().subMenu); size.next();)
                    entries.emplace_back (size.getItem().text, size.getItem().isEnabled);
        return entries;
    }

    struct SmallScreen : RealPanelMenu
    {
        // Clears the screen area this test set, so later tests do not inherit it.
        ~SmallScreen() override { services.screenArea = {}; }
    };
} // namespace

TEST_F (SmallScreen, OnlyTheInterfaceSizesThatFitTheScreenAreOfferedAndTheMenuSaysSo)
{
    using Entries = std::vector<std::pair<juce::String, bool>>;
    // With the 933-wide panel, XL needs about 1400 px and XXL about 1866 px, so a 1600-wide screen
    // keeps XL and drops XXL.
    services.screenArea = { 0, 0, 1600, 900 };
    EXPECT_EQ (sizeEntries (editor->getMenu().createPopup()),
               (Entries { { "XS (80%)", true }, { "S (90%)", true }, { "M (100%)", true }, { "L (110%)", true },
                          { "XL (150%)", true }, { "XXL (200%)", false }, { "Larger sizes do not fit this screen", false } }));

    // At 1280 wide, XL's 1400 px no longer fits, while L needs about 1026 px and does.
    services.screenArea = { 0, 0, 1280, 1024 };
    EXPECT_EQ (sizeEntries (editor->getMenu().createPopup()),
               (Entries { { "XS (80%)", true }, { "S (90%)", true }, { "M (100%)", true }, { "L (110%)", true },
                          { "XL (150%)", false }, { "XXL (200%)", false }, { "Larger sizes do not fit this screen", false } }));

    services.screenArea = { 0, 0, 2560, 1440 };
    const auto all = sizeEntries (editor->getMenu().createPopup());
    // When every size fits, no note line is added, leaving exactly six entries.
    EXPECT_EQ (all.size(), 6u);
    for (const auto& [text, offered] : all)
        EXPECT_TRUE (offered) << text;
}

TEST_F (SmallScreen, ASavedSizeTooLargeForTheScreenGivesWayToTheLargestThatFits)
{
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (R"({"gui_size": "xxl"})");
    services.screenArea = { 0, 0, 1280, 1024 };

    OrvelleEditor panel (processor);

    // 1.1 is L, the largest size that fits 1280 px.
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.1f);
    // Only the applied scale falls back; the saved choice stays, so a larger screen later gets
    // XXL.
    EXPECT_EQ (juce::JSON::parse (settingsFile())["gui_size"].toString(), "xxl") << "the file keeps the user's choice";
}
} // namespace KLV::Testing
