#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** The system's own text for the last failed call ("Permission denied", "No space left on
    device"), taken from errno. */
juce::String systemErrorText();
} // namespace KLV::Render
