#pragma once

#include "MenuOwner.h"
#include "MenuServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KLV
{
/** The editor's settings menu. It holds the user's three preferences (how knobs follow the
    mouse, how far a drag sweeps them, how large the interface is drawn), applies them to the
    owning editor and keeps them in the per-user settings file; its popup also opens the update
    page and the manual, shows the About card and the information report, and exports the
    control positions as a preset text. Everything runs on the message thread. */
class Menu
{
public:
    /** The popup's entries; 1 to 11 also name the preference values. 0: nothing chosen. */
    enum MenuChoice
    {
        nothingChosen = 0,
        knobModeLinear = 1,
        knobModeCircular = 2,
        sensitivityNormal = 3,
        sensitivityMedium = 4,
        sensitivityLow = 5,
        uiSizeXS = 6,
        uiSizeS = 7,
        uiSizeM = 8,
        uiSizeL = 9,
        uiSizeXL = 10,
        uiSizeXXL = 11,
        checkForUpdates = 12,
        openManual = 13,
        showAbout = 14,
        showInfo = 15,
        exportPreset = 16,
        /** The GUI Size submenu's note on the sizes that do not fit the screen; never chosen. */
        sizeNote = 17
    };

    /** Works out where the settings file lives; reads nothing. */
    explicit Menu (MenuOwner& owner, MenuServices& services = MenuServices::getDefault());
    virtual ~Menu();

    // Each setter applies its preference at once and records it for the next save; none saves.
    void setKnobMode (MenuChoice choice);
    void setKnobSensitivity (MenuChoice choice);
    /** The interface size is the desktop-wide scale factor, so every open editor follows. */
    void setUiSize (MenuChoice choice);

    /** Applies the preferences of the settings file, or the defaults when there is no usable
        file; a choice made earlier in this process that the file could not keep wins over
        the file. An interface size too large for the screen gives way to the largest that
        fits. Writes nothing. */
    void loadSettings();
    /** Writes the recorded preferences into the settings file, keeping the other keys it
        holds; a failure changes nothing and says why. */
    juce::Result saveSettings();
    /** Writes one recorded preference into the settings file, leaving every other key as the
        file holds it (another panel, or another program, may have changed it since this one
        was opened). A file that exists but cannot be read is never replaced. */
    juce::Result saveSetting (const juce::Identifier& key);

    MenuChoice getKnobMode() const noexcept { return knobMode; }
    MenuChoice getKnobSensitivity() const noexcept { return knobSensitivity; }
    MenuChoice getUiSize() const noexcept { return uiSize; }
    /** The interface size in effect: the entry whose scale is the desktop's scale factor now
        (another panel may have changed it), or `nothingChosen` when none matches. */
    static MenuChoice getUiSizeInEffect();
    const juce::String& getSettingsPath() const noexcept { return settingsPath; }

    /** True when the window, at that interface size, fits the screen it is on (the main one
        while it is on none). */
    bool sizeFitsScreen (MenuChoice size) const;
    /** The wanted interface size when it fits the screen, else the largest smaller one that
        does (XS when none does). */
    MenuChoice largestFittingSize (MenuChoice wanted) const;

    /** The popup for the current preferences, with those ticked; interface sizes that do not
        fit the screen are shown but cannot be chosen. */
    juce::PopupMenu createPopup() const;
    /** Shows the popup and returns at once; the choice is handled later, and not at all once
        this menu is gone. */
    void show();
    /** Acts on a chosen entry; 0 and unknown numbers do nothing. */
    void handleChoice (int chosen);

    void openUpdatePage();
    /** The manual installed with the product when there is one, otherwise the online copy. */
    void openProductManual();
    /** Where a local copy of the manual may be, the first choice first. */
    juce::Array<juce::File> localManualPlaces();
    void showInformationReport();
    /** Asks for a file and writes the preset export there; returns at once. */
    void savePreset();

private:
    void exportPresetTo (const juce::File& target);
    /** Says that nothing could open what the user asked for, and where it is. */
    void showNothingOpens (const juce::String& what, const juce::String& where);
    /** Moves a window of this process's own that holds the panel back onto its screen. */
    void keepWindowOnScreen();
    juce::Result saveProperties (const juce::DynamicObject& changes);
    /** Saves a preference the user chose. When the file cannot keep it, later panels of this
        process still start from it, and the first time the user is told why. */
    void saveChoice (const juce::Identifier& key);

    MenuOwner& owner;
    MenuServices& services;
    MenuChoice knobMode = knobModeLinear;
    MenuChoice knobSensitivity = sensitivityNormal;
    MenuChoice uiSize = uiSizeM;
    juce::DynamicObject::Ptr settings { new juce::DynamicObject() };
    juce::String settingsPath;
    std::unique_ptr<juce::FileChooser> presetChooser;
    juce::ScopedMessageBox reportBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Menu)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Menu)
};
} // namespace KLV
