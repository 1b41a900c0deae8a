#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KLV
{
class BaseProcessor;

/** The program list: a drop-down list of the processor's factory programs, drawn for the black
    bottom bar. It shows the program the processor reports and follows program changes made
    elsewhere (the host, a restored state) on each `refresh`. After a restored state it names
    a program only while the settings are that program's; otherwise it shows that the
    settings are the user's own. Picking a program, also the one shown, loads it as one edit
    the host can undo, and is never taken for a host's stray program change. */
class PresetManager : public juce::ComboBox
{
public:
    explicit PresetManager (BaseProcessor& processor);
    ~PresetManager() override;

    /** Shows what the processor reports when that changed since the last look; it never
        loads anything. The editor calls this with every meter refresh. */
    void refresh();

    /** Loads a program as the user's choice (the list's popup and its arrow keys come here). */
    void loadProgram (int index);

    /** The list itself. */
    juce::ComboBox& getList() noexcept { return *this; }

    /** Opens the list with its entries in the bar's lettering size; the entry picked is
        loaded even when it is the one shown. */
    void showPopup() override;

    /** What the list shows when the settings are no program's. */
    static constexpr const char* ownSettingsText = "No preset Selected";

private:
    /** The program the list should name now, or -1 for the user's own settings. */
    int programToShow();

    BaseProcessor& processor;
    std::unique_ptr<juce::LookAndFeel> look;
    // What the last look showed; the list's own selection may be a pick still on its way.
    int shownProgram = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace KLV
