#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KLV
{
class BaseProcessor;

/** A drop-down list of the processor's factory programs, drawn for the black bottom bar. It
    shows the current program's name and follows program changes made elsewhere (the host, a
    restored state) on each `refresh`; picking a program loads it as one edit the host can
    undo, and is never taken for a host's stray program change. */
class PresetManager : public juce::Component, private juce::Timer
{
public:
    explicit PresetManager (BaseProcessor& processor);
    ~PresetManager() override;

    void resized() override;

    /** Shows the processor's current program when it differs from the one shown; it never
        loads anything. A timer calls this a few times a second. */
    void refresh();

    juce::ComboBox& getList() noexcept { return comboBox; }

    static constexpr int refreshMilliseconds = 150;

private:
    void loadChosenProgram();
    void timerCallback() override { refresh(); }

    BaseProcessor& processor;
    // Declared before the list, so it outlives it.
    std::unique_ptr<juce::LookAndFeel> look;
    juce::ComboBox comboBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace KLV
