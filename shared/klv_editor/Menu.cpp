#include "Menu.h"

#include "AtomicFile.h"
#include "BaseProcessor.h"
#include "InfoReport.h"
#include "PresetExport.h"
#include "ProductInfo.h"
#include "SettingsFile.h"

namespace KLV
{
namespace
{
    /** One value of a preference: its menu entry, the word the settings file stores, the text
        of its popup item and what it sets (a drag distance in pixels or a scale factor). */
    struct Preference
    {
        Menu::MenuChoice choice;
        const char* word;
        const char* label;
        double amount;
    };

    // The first entry of each table is the preference's default.
    constexpr Preference knobModes[] {
        { Menu::knobModeLinear, "linear", "Linear", 0.0 },
        { Menu::knobModeCircular, "circular", "Circular", 0.0 },
    };

    constexpr Preference sensitivities[] {
        { Menu::sensitivityNormal, "normal", "Normal", 215.0 },
        { Menu::sensitivityMedium, "medium", "Medium", 290.0 },
        { Menu::sensitivityLow, "low", "Low", 370.0 },
    };

    constexpr Preference uiSizes[] {
        { Menu::uiSizeM, "m", "M (100%)", 1.0 },
        { Menu::uiSizeXS, "xs", "XS (80%)", 0.8 },
        { Menu::uiSizeS, "s", "S (90%)", 0.9 },
        { Menu::uiSizeL, "l", "L (110%)", 1.1 },
        { Menu::uiSizeXL, "xl", "XL (150%)", 1.5 },
        { Menu::uiSizeXXL, "xxl", "XXL (200%)", 2.0 },
    };

    const juce::Identifier knobModeKey { "knob_mode" };
    const juce::Identifier sensitivityKey { "knob_sensitivity" };
    const juce::Identifier uiSizeKey { "gui_size" };

    template <size_t size>
    const Preference* findChoice (const Preference (&table)[size], Menu::MenuChoice choice)
    {
        for (const auto& entry : table)
            if (entry.choice == choice)
                return &entry;
        return nullptr;
    }

    /** The preference a stored word names; words are matched exactly, and an unknown word
        (or none) gives the default. */
    template <size_t size>
    Menu::MenuChoice choiceForWord (const Preference (&table)[size], const juce::String& word)
    {
        for (const auto& entry : table)
            if (word == entry.word)
                return entry.choice;
        return table[0].choice;
    }

    template <size_t size>
    juce::PopupMenu createSubMenu (const Preference (&table)[size], Menu::MenuChoice current)
    {
        // Items appear in the order of their entry numbers, whatever each table's default.
        juce::PopupMenu subMenu;

        for (int number = Menu::knobModeLinear; number <= Menu::uiSizeXXL; ++number)
            if (const auto* entry = findChoice (table, static_cast<Menu::MenuChoice> (number)))
                subMenu.addItem (number, entry->label, true, number == current);

        return subMenu;
    }

    juce::String settingsPathFor (const juce::File& applicationDataFolder)
    {
        const auto folder = applicationDataFolder.getFullPathName();
        return folder.isEmpty() ? juce::String() : folder + "/" + ProductInfo::makerName() + "/settings.json";
    }
} // namespace

Menu::Menu (MenuOwner& editor, MenuServices& outside)
    : owner (editor), services (outside), settingsPath (settingsPathFor (services.getUserApplicationDataFolder()))
{
}

Menu::~Menu() = default;

//==============================================================================
void Menu::setKnobMode (MenuChoice choice)
{
    knobMode = choice;
    const auto* entry = findChoice (knobModes, choice);

    if (entry != nullptr)
    {
        const auto style = choice == knobModeCircular ? juce::Slider::Rotary : juce::Slider::RotaryHorizontalVerticalDrag;

        // Vertical faders keep their style whatever the knob mode.
        for (auto* knob : owner.getMenuKnobs())
            if (knob->getSliderStyle() != juce::Slider::LinearVertical)
                knob->setSliderStyle (style);
    }

    settings->setProperty (knobModeKey, (entry != nullptr ? entry : &knobModes[0])->word);
}

void Menu::setKnobSensitivity (MenuChoice choice)
{
    knobSensitivity = choice;
    const auto* entry = findChoice (sensitivities, choice);

    if (entry != nullptr)
        for (auto* knob : owner.getMenuKnobs())
            knob->setMouseDragSensitivity (static_cast<int> (entry->amount));

    settings->setProperty (sensitivityKey, (entry != nullptr ? entry : &sensitivities[0])->word);
}

void Menu::setUiSize (MenuChoice choice)
{
    uiSize = choice;
    const auto* entry = findChoice (uiSizes, choice);

    if (entry == nullptr)
        entry = &uiSizes[0];

    juce::Desktop::getInstance().setGlobalScaleFactor (static_cast<float> (entry->amount));
    settings->setProperty (uiSizeKey, entry->word);
}

void Menu::loadSettings()
{
    // A missing, unreadable or malformed file reads as no properties: every preference takes
    // its default.
    const auto parsed = settingsPath.isEmpty() ? juce::var() : SettingsFile::read (juce::File (settingsPath));

    setKnobMode (choiceForWord (knobModes, SettingsFile::stringProperty (parsed, knobModeKey)));
    setKnobSensitivity (choiceForWord (sensitivities, SettingsFile::stringProperty (parsed, sensitivityKey)));
    setUiSize (choiceForWord (uiSizes, SettingsFile::stringProperty (parsed, uiSizeKey)));
}

void Menu::saveSettings()
{
    saveProperties (*settings);
}

void Menu::saveSetting (const juce::Identifier& key)
{
    juce::DynamicObject change;
    change.setProperty (key, settings->getProperty (key));
    saveProperties (change);
}

void Menu::saveProperties (const juce::DynamicObject& changes)
{
    if (settingsPath.isNotEmpty())
        SettingsFile::update (juce::File (settingsPath), changes, *settings);
}

Menu::MenuChoice Menu::getUiSizeInEffect()
{
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    for (const auto& entry : uiSizes)
        if (std::abs ((double) scale - entry.amount) < 1.0e-4)
            return entry.choice;
    return nothingChosen;
}

//==============================================================================
juce::PopupMenu Menu::createPopup() const
{
    juce::PopupMenu popup;
    popup.addSubMenu ("Knob Mode", createSubMenu (knobModes, knobMode));
    popup.addSubMenu ("Knob Sensitivity", createSubMenu (sensitivities, knobSensitivity));
    // The scale is the whole process's: another panel may have set it since this one did.
    popup.addSubMenu ("GUI Size", createSubMenu (uiSizes, getUiSizeInEffect()));
    popup.addSeparator();
    popup.addItem (checkForUpdates, "Check for Updates...");
    popup.addItem (openManual, "Open Manual...");
    popup.addItem (showAbout, "About...");
    popup.addSeparator();
    popup.addItem (showInfo, "Plugin/DAW Info...");
    popup.addItem (exportPreset, "Save Preset...");
    return popup;
}

void Menu::show()
{
    // The popup may outlive the editor; a late answer finds no menu and does nothing.
    services.showPopup (createPopup(), [menu = juce::WeakReference<Menu> (this)] (int chosen) {
        if (auto* alive = menu.get())
            alive->handleChoice (chosen);
    });
}

void Menu::handleChoice (int chosen)
{
    const auto choice = static_cast<MenuChoice> (chosen);

    switch (chosen)
    {
        case knobModeLinear:
        case knobModeCircular:
            setKnobMode (choice);
            saveSetting (knobModeKey);
            break;
        case sensitivityNormal:
        case sensitivityMedium:
        case sensitivityLow:
            setKnobSensitivity (choice);
            saveSetting (sensitivityKey);
            break;
        case uiSizeXS:
        case uiSizeS:
        case uiSizeM:
        case uiSizeL:
        case uiSizeXL:
        case uiSizeXXL:
            setUiSize (choice);
            saveSetting (uiSizeKey);
            break;
        case checkForUpdates: openUpdatePage(); break;
        case openManual: openProductManual(); break;
        case showAbout: owner.showAbout(); break;
        case showInfo: showInformationReport(); break;
        case exportPreset: savePreset(); break;
        default: break;
    }
}

//==============================================================================
void Menu::openUpdatePage()
{
    const juce::URL page (ProductInfo::website() + "/account/");
    if (! services.launchInBrowser (page))
        showNothingOpens ("the update page", page.toString (false));
}

juce::Array<juce::File> Menu::localManualPlaces()
{
    const auto fileName = ProductInfo::productName() + ".pdf";
   #if JUCE_LINUX || JUCE_BSD
    // The package keeps it with the rest of its documentation; `make run` puts a copy in the
    // user's own data folder, which needs no administrator.
    const auto docs = "doc/" + ProductInfo::productName().toLowerCase();
    return { services.getSystemDataFolder().getChildFile (docs).getChildFile (fileName),
             services.getUserDataFolder().getChildFile (docs).getChildFile (fileName) };
   #else
    return { services.getGlobalApplicationsFolder().getChildFile (ProductInfo::makerName()).getChildFile ("Manuals").getChildFile (fileName) };
   #endif
}

void Menu::openProductManual()
{
    for (const auto& localManual : localManualPlaces())
    {
        if (localManual.existsAsFile())
        {
            if (! services.openFile (localManual))
                showNothingOpens ("the manual", localManual.getFullPathName());
            return;
        }
    }

    const juce::URL online (ProductInfo::website() + "/files/content/products/tarrow_kx-22/" + ProductInfo::makerName()
                            + "_" + ProductInfo::productName() + "_Manual.pdf");
    if (! services.launchInBrowser (online))
        showNothingOpens ("the manual", online.toString (false));
}

void Menu::showNothingOpens (const juce::String& what, const juce::String& where)
{
    reportBox = services.showMessage (ProductInfo::productName(),
                                      "No program was found to open " + what + " with (on Linux that is xdg-open, "
                                          "from the package xdg-utils). It is at:\n" + where,
                                      &owner.getMenuComponent());
}

void Menu::showInformationReport()
{
    // The box closes with the menu, so it never outlives the editor it belongs to.
    reportBox = services.showMessage (ProductInfo::productName(), InfoReport::build (owner.getMenuProcessor()),
                                      &owner.getMenuComponent());
}

void Menu::savePreset()
{
    // A dialog still open from an earlier export closes without an answer.
    presetChooser = services.chooseFileToSave ("Save Preset...", services.getUserDocumentsFolder(), "*.h",
                                               [menu = juce::WeakReference<Menu> (this)] (const juce::File& target) {
                                                   if (auto* alive = menu.get())
                                                       alive->exportPresetTo (target);
                                               });
}

void Menu::exportPresetTo (const juce::File& target)
{
    // The dialog has answered; its chooser is no longer needed.
    presetChooser.reset();

    if (target == juce::File())
        return;

    const auto text = PresetExport::buildText (owner.getMenuProcessor(), owner.getMenuKnobs(), owner.getMenuToggles(),
                                               owner.getMenuSwitches());

    // A preset the user believes saved must be there: a failure is said, with its reason.
    if (const auto written = AtomicFile::replaceContent (target, text); written.failed())
        reportBox = services.showMessage ("Save Preset...",
                                          "The preset could not be saved to " + target.getFullPathName() + ": "
                                              + written.getErrorMessage() + ".",
                                          &owner.getMenuComponent());
}
} // namespace KLV
