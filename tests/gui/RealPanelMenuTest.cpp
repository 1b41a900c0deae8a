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
        RecordingMenuServices& services = testRunServices();
        const size_t popupsBefore = services.popups.size();
        const size_t dialogsBefore = services.saveDialogs.size();

        ~RealPanelMenu() override
        {
            settingsFile().deleteFile();
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        }

        juce::File settingsFile() const { return juce::File (editor->getMenu().getSettingsPath()); }
    };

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
    click ({ 898, 268 });
    ASSERT_EQ (services.popups.size(), popupsBefore + 1);
    EXPECT_EQ (tickedItems (services.popups.back().menu), (juce::StringArray { "Linear", "Normal", "M (100%)" }));

    services.popups.back().answer (Menu::knobModeCircular);
    for (auto* knob : editor->getKnobs())
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
    EXPECT_EQ (juce::JSON::parse (settingsFile())["knob_mode"].toString(), "circular");

    // A right-button release on the panel opens the same menu.
    click ({ 300, 220 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (services.popups.size(), popupsBefore + 2);
}

TEST_F (RealPanelMenu, TheExportListsEveryControlOfThePanel)
{
    automate (modeParameter, 1.0f);
    automate (vuLevelParameter, 1.0f);
    automate (powerParameter, 0.0f);
    const auto target = services.getUserDocumentsFolder().getChildFile ("real.h");
    target.getParentDirectory().createDirectory();

    editor->getMenu().savePreset();
    ASSERT_EQ (services.saveDialogs.size(), dialogsBefore + 1);
    services.saveDialogs.back().answer (target);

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
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (R"({"knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xl"})");

    OrvelleEditor panel (processor);

    ASSERT_EQ (panel.getKnobs().size(), 2);
    for (auto* knob : panel.getKnobs())
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
        EXPECT_EQ (knob->getMouseDragSensitivity(), 370);
    }
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    EXPECT_EQ (tickedItems (panel.getMenu().createPopup()), (juce::StringArray { "Circular", "Low", "XL (150%)" }));
}
} // namespace KLV::Testing
