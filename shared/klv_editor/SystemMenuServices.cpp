/*
 * Serves the menu's requests to the running system: folder lookups, the usable screen area for a
 * window, handing an address or a file to the desktop's opener, a message box, a popup menu and a
 * save dialog. The folder and screen calls answer at once. The popup and the save dialog return
 * before the user answers, and their results come later through the callbacks given. The message
 * box and the file chooser come back as objects the caller keeps for as long as the dialog should
 * stay open.
 */
#include "SystemMenuServices.h"

namespace KLV
{
juce::File SystemMenuServices::getUserApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File SystemMenuServices::getGlobalApplicationsFolder()
{
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
}

juce::File SystemMenuServices::getSystemDataFolder()
{
    // A fixed path; XDG_DATA_DIRS is not consulted.
    return juce::File ("/usr/share");
}

juce::File SystemMenuServices::getUserDataFolder()
{
    // The freedesktop.org rule: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset, empty or relative value such as "data" falls back to ~/.local/share.
    if (juce::File::isAbsolutePath (configured))
        return juce::File (configured);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::File SystemMenuServices::getUserDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::Rectangle<int> SystemMenuServices::getScreenAreaFor (const juce::Component& window)
{
    const auto& desktop = juce::Desktop::getInstance();
    const auto& displays = desktop.getDisplays();
    // A window not yet on the desktop has no screen bounds to match, so the primary display stands
    // in for it.
    const auto* display = window.isOnDesktop() ? displays.getDisplayForRect (window.getScreenBounds()) : displays.getPrimaryDisplay();
    // With no display known the area is empty; otherwise, for example, a work area 1920 wide at a
    // global scale of 1.25 comes back 2400 wide.
    if (display == nullptr)
        return {};
    // The framework measures screens in the interface's units, which the interface size scales.
    return (display->userArea.toDouble() * desktop.getGlobalScaleFactor()).toNearestInt();
}

namespace
{
/** Whether a program is installed that the framework can hand files and addresses to. On Linux
    it runs the first it finds of xdg-open and a few browsers, from a shell that reports
    nothing back, so the answer has to be looked for here. */
bool hasOpener()
{
   #if JUCE_LINUX || JUCE_BSD
    // An unset PATH is searched as /usr/bin and /bin.
    const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"),
                                                        ":", "");
    // Each name is tried in every PATH folder in turn, and only absolute folders count, so empty
    // or relative entries never match.
    for (const auto* name : { "xdg-open", "firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror" })
        for (const auto& folder : folders)
            if (folder.startsWith ("/") && juce::File (folder).getChildFile (name).existsAsFile())
                return true;
    // Checked only when no PATH folder holds any of the names.
    return juce::File ("/etc/alternatives/x-www-browser").existsAsFile();
   #else
    // Elsewhere an opener is assumed, and the launch's own result decides.
    return true;
   #endif
}
} // namespace

bool SystemMenuServices::launchInBrowser (const juce::URL& address)
{
    // With no opener this returns false without trying; otherwise it returns what the framework's
    // launch reports.
    return hasOpener() && address.launchInDefaultBrowser();
}

bool SystemMenuServices::openFile (const juce::File& file)
{
    // Same rule as launchInBrowser: without an opener the file is never started.
    return hasOpener() && file.startAsProcess();
}

juce::ScopedMessageBox SystemMenuServices::showMessage (const juce::String& title, const juce::String& message,
                                                        juce::Component* associatedComponent)
{
    // No icon and a single OK button, whose label goes through the translation table.
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::NoIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton (TRANS ("OK"))
                             .withAssociatedComponent (associatedComponent);
    // The null callback means the button's result is ignored; the box stays up only while the
    // returned handle lives.
    return juce::NativeMessageBox::showScopedAsync (options, nullptr);
}

void SystemMenuServices::showPopup (juce::PopupMenu popup, std::function<void (int)> onResult)
{
    // Default options place the menu at the mouse, and onResult receives 0 when the menu is
    // dismissed without a choice.
    popup.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult));
}

std::unique_ptr<juce::FileChooser> SystemMenuServices::chooseFileToSave (const juce::String& title, const juce::File& startFolder,
                                                                         const juce::String& filePattern,
                                                                         std::function<void (const juce::File&)> onChosen)
{
    // Native dialog, file packages not treated as folders, no preview component.
    auto chooser = std::make_unique<juce::FileChooser> (title, startFolder, filePattern, true, false, nullptr);
    constexpr auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting;
    // onChosen is moved into the callback so it outlives this call; a cancelled dialog hands it an
    // empty File.
    chooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& answered) {
        onChosen (answered.getResult());
    });
    // The caller must hold the chooser until the callback has run.
    return chooser;
}
} // namespace KLV
