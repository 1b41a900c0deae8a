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

    juce::Rectangle<int> getScreenAreaFor (const juce::Component&) override { return screenArea; }
    bool launchInBrowser (const juce::URL& address) override
    {
        addresses.add (address.toString (true));
        return hasOpener;
    }
    bool openFile (const juce::File& file) override
    {
        openedFiles.add (file);
        return hasOpener;
    }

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

    // A name of its own: test processes running side by side (ctest -j) must never pick, and
    // then delete, the same folder, as choosing the first free name and creating it later can.
    const juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("orvelle-menu-test-" + juce::Uuid().toString()) };
    /** Whether a program is there to open files and addresses with (xdg-open on Linux). */
    bool hasOpener = true;
    /** The screen every window is on; empty: no screen to measure, so every size fits. */
    juce::Rectangle<int> screenArea;
    juce::StringArray addresses;
    juce::Array<juce::File> openedFiles;
    std::vector<Message> messages;
    std::vector<Popup> popups;
    std::vector<SaveDialog> saveDialogs;
};

/** The services every menu of the test run uses unless given its own (a real editor's menu):
    the run installs them before the first test. */
RecordingMenuServices& testRunServices();
} // namespace KLV::Testing
