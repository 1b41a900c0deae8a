#pragma once

#include "BaseProcessor.h"

namespace KLV::PresetText
{
/** The text a panel's "Save Preset..." writes and the renderer's --state reads, defined here
    once for both: a first line "Preset for <product>", an empty line, then one line per
    control, "<parameter ID>: <value>", knobs with their value from 0 to 1, switches with
    their position and the position's name. Every line ends with CR LF. */
juce::String headerLines (const juce::String& productName);
juce::String knobLine (const juce::String& parameterId, double value);
juce::String positionLine (const juce::String& parameterId, int position, const juce::String& positionName);

/** True when the bytes begin as that text does. */
bool looksLikePresetText (const juce::MemoryBlock& data);

/** Sets the processor's controls from that text. Controls the text does not name keep their
    values; a switch's name, when given, must be its position's. Fails, naming the line, on
    anything it does not understand. */
juce::Result apply (const juce::String& text, BaseProcessor& processor);
} // namespace KLV::PresetText
