#pragma once

#include "MenuServices.h"

#include <functional>
#include <vector>

namespace KLV::Testing
{
/** The outside world of the settings menu, watched instead of used: the user's folders are
    beneath a temporary folder, and addresses, opened files, messages, popups and save dialogs
    are recorded with their pending answers for the test to give. */
class RecordingMenuServices : public MenuServices
{
public:
    RecordingMenuServices() { root.createDirectory(); }
    ~RecordingMenuServices() override { root.deleteRecursively(); }

    juce::File getUserApplicationDataFolder() override { return root.getChildFile ("config"); }
    juce::File getGlobalApplicationsFolder() override { return root.getChildFile ("applications"); }
    juce::File getSystemDataFolder() override { return root.getChildFile ("usr-share"); }
    juce::File getUserDataFolder() override { return root.getChildFile ("local-share"); }
    juce::File getUserDocumentsFolder() override { return root.getChildFile ("documents"); }

    void launchInBrowser (const juce::URL& address) override { addresses.add (address.toString (true)); }
    void openFile (const juce::File& file) override { openedFiles.add (file); }

    juce::ScopedMessageBox showMessage (const juce::String& title, const juce::String& message,
                                        juce::Component* associatedComponent) override
    {
        messages.push_back ({ title, message, associatedComponent });
        return {};
    }

    void showPopup (juce::PopupMenu popup, std::function<void (int)> onResult) override
    {
        popups.push_back ({ std::move (popup), std::move (onResult) });
    }

    std::unique_ptr<juce::FileChooser> chooseFileToSave (const juce::String& title, const juce::File& startFolder,
                                                         const juce::String& filePattern,
                                                         std::function<void (const juce::File&)> onChosen) override
    {
        saveDialogs.push_back ({ title, startFolder, filePattern, std::move (onChosen) });
        return {};
    }

    struct Message
    {
        juce::String title, text;
        juce::Component* associatedComponent;
    };
    struct Popup
    {
        juce::PopupMenu menu;
        std::function<void (int)> answer;
    };
    struct SaveDialog
    {
        juce::String title;
        juce::File startFolder;
        juce::String filePattern;
        std::function<void (const juce::File&)> answer;
    };

    const juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvelle-menu-test", {}, false) };
    juce::StringArray addresses;
    juce::Array<juce::File> openedFiles;
    std::vector<Message> messages;
    std::vector<Popup> popups;
    std::vector<SaveDialog> saveDialogs;
};
} // namespace KLV::Testing
