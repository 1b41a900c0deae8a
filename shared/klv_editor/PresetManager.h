#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
class BaseProcessor;

/** A drop-down list of the processor's factory programs; picking one makes it the current
    program. It does not follow program changes made elsewhere. */
class PresetManager : public juce::Component
{
public:
    explicit PresetManager (BaseProcessor& processor);
    ~PresetManager() override;

    void resized() override;

private:
    BaseProcessor& processor;
    juce::ComboBox comboBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace KLV
