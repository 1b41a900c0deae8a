#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KLV
{
/** Images and fonts compiled into the plug-in, found by resource name ("KnobGain_png").
    Images are decoded once through the framework's image cache, which hands every later
    caller the same pixels; a name that is not there gives an empty image or no typeface. */
juce::Image productImage (const char* resourceName);
juce::Image commonImage (const char* resourceName);
juce::Typeface::Ptr commonTypeface (const char* resourceName);
} // namespace KLV
