#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
class BaseProcessor;

/** The current control positions as a text file: a header naming the product, an empty line,
    then one line per control naming it by its parameter ID: knobs with their value, toggles
    and multi-position switches with their position and the parameter's choice name. Every
    line ends with CR LF. */
struct PresetExport
{
    static juce::String buildText (const BaseProcessor& processor, const juce::Array<juce::Slider*>& knobs,
                                   const juce::Array<juce::Button*>& toggles, const juce::Array<juce::Slider*>& switches);
};
} // namespace KLV
