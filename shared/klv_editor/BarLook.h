#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KLV
{
/** The look of the framework widgets the shell shows in its black bottom bar (the program
    list and its popup): light grey text in the maker's typeface on black, a thin grey frame. */
std::unique_ptr<juce::LookAndFeel> createBarLook();

/** The maker's typeface at a height, or the framework's default face when it is missing.
    It loads the typeface, so callers keep the font rather than ask for it each time. */
juce::Font makerFont (float height);
} // namespace KLV
