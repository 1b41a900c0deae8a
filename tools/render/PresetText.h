#pragma once

#include "BaseProcessor.h"

namespace KLV::Render
{
/** True when the bytes look like the text the panel's "Save Preset..." writes: a first line
    "Preset for <product>". */
bool looksLikePresetText (const juce::MemoryBlock& data);

/** Sets the processor's controls from that text: after the header, one line per control,
    "<parameter ID>: <value>", knobs with their value from 0 to 1, switches with their
    position and optionally the position's name. Controls the text does not name keep their
    defaults. Fails, naming the line, on anything it does not understand. */
juce::Result applyPresetText (const juce::String& text, BaseProcessor& processor);
} // namespace KLV::Render
