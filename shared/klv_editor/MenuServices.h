#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace KLV
{
/** The world outside the editor that the settings menu reaches: the user's folders, the web
    browser, the system's file opener, message boxes, the popup and the save dialog. The
    menu's actions go through this, so they can be watched without a screen or a browser. */
class MenuServices
{
public:
    virtual ~MenuServices() = default;

    /** The per-user application-data folder the settings file lives under. */
    virtual juce::File getUserApplicationDataFolder() = 0;
    /** The system's applications folder, where a local manual is looked for (not on Linux). */
    virtual juce::File getGlobalApplicationsFolder() = 0;
    /** On Linux, the system's and the user's shared-data folders ("/usr/share" and
        "~/.local/share"), whose "doc" folders hold a local manual. */
    virtual juce::File getSystemDataFolder() = 0;
    virtual juce::File getUserDataFolder() = 0;
    /** Where the save dialog starts. */
    virtual juce::File getUserDocumentsFolder() = 0;

    /** The usable area of the screen the component's window is on (the main screen while it
        is on none), measured at interface size M (scale 1); empty when there is no screen. */
    virtual juce::Rectangle<int> getScreenAreaFor (const juce::Component& window) = 0;

    /** Hand an address to the default browser, or a file to the system's opener. Each returns
        false when there is no program to hand it to (on Linux: neither xdg-open nor any of the
        browsers the framework tries is installed), so that the caller can say so. */
    virtual bool launchInBrowser (const juce::URL& address) = 0;
    virtual bool openFile (const juce::File& file) = 0;
    /** Shows a message with one OK button without blocking; the box closes when the returned
        object is destroyed. */
    virtual juce::ScopedMessageBox showMessage (const juce::String& title, const juce::String& message,
                                                juce::Component* associatedComponent) = 0;
    /** Shows the popup and later calls onResult once with the chosen item ID, or 0. */
    virtual void showPopup (juce::PopupMenu popup, std::function<void (int)> onResult) = 0;
    /** Opens a save dialog and later calls onChosen once with the chosen file, or with an empty
        file when cancelled. The dialog lives as long as the returned object (which may be null
        when no dialog object is needed); destroying it closes the dialog without an answer. */
    virtual std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFolder,
                                                                 const juce::String& filePattern,
                                                                 std::function<void (const juce::File&)> onChosen) = 0;

    /** The services new menus use: the system's, unless a test run installed others. */
    static MenuServices& getDefault();
    /** Installs the services new menus use; nullptr restores the system's. */
    static void setDefault (MenuServices* services);
};
} // namespace KLV
