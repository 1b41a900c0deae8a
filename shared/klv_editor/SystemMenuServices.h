#pragma once

#include "MenuServices.h"

namespace KLV
{
/** The real outside world: JUCE's special folders, the default browser, the system's opener,
    native message boxes, JUCE's popup and the native save dialog. */
class SystemMenuServices : public MenuServices
{
public:
    juce::File getUserApplicationDataFolder() override;
    juce::File getGlobalApplicationsFolder() override;
    juce::File getSystemDataFolder() override;
    juce::File getUserDataFolder() override;
    juce::File getUserDocumentsFolder() override;

    juce::Rectangle<int> getScreenAreaFor (const juce::Component& window) override;
    bool launchInBrowser (const juce::URL& address) override;
    bool openFile (const juce::File& file) override;
    juce::ScopedMessageBox showMessage (const juce::String& title, const juce::String& message,
                                        juce::Component* associatedComponent) override;
    void showPopup (juce::PopupMenu popup, std::function<void (int)> onResult) override;
    std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFolder,
                                                         const juce::String& filePattern,
                                                         std::function<void (const juce::File&)> onChosen) override;
};
} // namespace KLV
