#include "Menu.h"

#include "AtomicFile.h"
#include "BaseProcessor.h"
#include "InfoReport.h"
#include "PresetExport.h"
#include "ProductInfo.h"
#include "SettingsFile.h"

#include <functional>
#include <map>
#include <utility>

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
    juce::PopupMenu createSubMenu (const Preference (&table)[size], Menu::MenuChoice current,
                                   const std::function<bool (const Preference&)>& offered = nullptr)
    {
        // Items appear in the order of their entry numbers, whatever each table's default.
        juce::PopupMenu subMenu;

        for (int number = Menu::knobModeLinear; number <= Menu::uiSizeXXL; ++number)
            if (const auto* entry = findChoice (table, static_cast<Menu::MenuChoice> (number)))
                subMenu.addItem (number, entry->label, offered == nullptr || offered (*entry), number == current);

        return subMenu;
    }

    /** True when a window of this size, at the scale of an interface size, fits in the screen
        area (both at scale 1); any size fits when there is no screen to measure. */
    bool fitsScreen (juce::Rectangle<int> window, juce::Rectangle<int> screen, double scale)
    {
        return screen.isEmpty()
            || (window.getWidth() * scale <= screen.getWidth() && window.getHeight() * scale <= screen.getHeight());
    }

    /** What users chose in this process that their settings file could not keep (it exists
        but cannot be read, say), by file path: panels opened later in the process start from
        it, and the user hears of it once. Message thread only. */
    struct ChoicesNotKept
    {
        juce::NamedValueSet choices;
        bool told = false;
    };

    ChoicesNotKept& choicesNotKeptIn (const juce::String& settingsPath)
    {
        static std::map<juce::String, ChoicesNotKept> byFile;
        return byFile[settingsPath];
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
    keepWindowOnScreen();
}

void Menu::keepWindowOnScreen()
{
    // Only a window of this process's own (the standalone's) is ours to move: a host places
    // the window it embeds the panel in.
    auto& panel = owner.getMenuComponent();
    auto* window = panel.getTopLevelComponent();
    if (window == &panel || ! window->isOnDesktop())
        return;

    // The framework scales a window's position with the interface, so a larger size can push
    // it off the right or the bottom of its screen.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()))
        if (! display->userArea.contains (window->getBounds()))
            window->setBounds (window->getBounds().constrainedWithin (display->userArea));
}

void Menu::loadSettings()
{
    // A missing, unreadable or malformed file reads as no properties: every preference takes
    // its default.
    auto parsed = settingsPath.isEmpty() ? juce::var() : SettingsFile::read (juce::File (settingsPath));

    // Choices made earlier in this process that the file could not keep come first.
    if (const auto& notKept = choicesNotKeptIn (settingsPath).choices; ! notKept.isEmpty())
    {
        juce::DynamicObject::Ptr overlaid = parsed.getDynamicObject() != nullptr ? parsed.getDynamicObject()->clone().release()
                                                                                 : new juce::DynamicObject();
        for (const auto& choice : notKept)
            overlaid->setProperty (choice.name, choice.value);
        parsed = juce::var (overlaid.get());
    }

    setKnobMode (choiceForWord (knobModes, SettingsFile::stringProperty (parsed, knobModeKey)));
    setKnobSensitivity (choiceForWord (sensitivities, SettingsFile::stringProperty (parsed, sensitivityKey)));
    setUiSize (largestFittingSize (choiceForWord (uiSizes, SettingsFile::stringProperty (parsed, uiSizeKey))));
}

bool Menu::sizeFitsScreen (MenuChoice size) const
{
    const auto* entry = findChoice (uiSizes, size);
    auto& window = *owner.getMenuComponent().getTopLevelComponent();
    return entry == nullptr || fitsScreen (window.getLocalBounds(), services.getScreenAreaFor (window), entry->amount);
}

Menu::MenuChoice Menu::largestFittingSize (MenuChoice wanted) const
{
    // The sizes from the wanted one down, smallest last; the smallest is used if none fits.
    for (int number = wanted; number > uiSizeXS; --number)
        if (sizeFitsScreen (static_cast<MenuChoice> (number)))
            return static_cast<MenuChoice> (number);
    return uiSizeXS;
}

juce::Result Menu::saveSettings()
{
    return saveProperties (*settings);
}

juce::Result Menu::saveSetting (const juce::Identifier& key)
{
    juce::DynamicObject change;
    change.setProperty (key, settings->getProperty (key));
    return saveProperties (change);
}

juce::Result Menu::saveProperties (const juce::DynamicObject& changes)
{
    if (settingsPath.isEmpty())
        return juce::Result::fail ("there is no folder for it");
    return SettingsFile::update (juce::File (settingsPath), changes, *settings);
}

void Menu::saveChoice (const juce::Identifier& key)
{
    const auto saved = saveSetting (key);
    auto& notKept = choicesNotKeptIn (settingsPath);

    if (saved.wasOk())
    {
        notKept.choices.remove (key);
        return;
    }

    notKept.choices.set (key, settings->getProperty (key));
    if (std::exchange (notKept.told, true))
        return;

    reportBox = services.showMessage (ProductInfo::productName(),
                                      "Your choice applies until the host is closed, but it cannot be kept for "
                                      "later: the settings file " + settingsPath + " is left as it is, as "
                                          + saved.getErrorMessage() + ".",
                                      &owner.getMenuComponent());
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
    // Only the sizes that fit the screen the window is on are offered, and the menu says why
    // the others are not.
    auto sizes = createSubMenu (uiSizes, getUiSizeInEffect(), [this] (const Preference& entry) { return sizeFitsScreen (entry.choice); });
    if (! sizeFitsScreen (uiSizeXXL))
        sizes.addItem (sizeNote, "Larger sizes do not fit this screen", false);
    popup.addSubMenu ("GUI Size", sizes);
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
            saveChoice (knobModeKey);
            break;
        case sensitivityNormal:
        case sensitivityMedium:
        case sensitivityLow:
            setKnobSensitivity (choice);
            saveChoice (sensitivityKey);
            break;
        case uiSizeXS:
        case uiSizeS:
        case uiSizeM:
        case uiSizeL:
        case uiSizeXL:
        case uiSizeXXL:
            setUiSize (choice);
            saveChoice (uiSizeKey);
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
