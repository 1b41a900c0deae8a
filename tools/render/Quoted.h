#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** Text as messages quote it, a value given or a name: 'text'. */
inline juce::String quoted (const juce::String& text)
{
    return "'" + text + "'";
}

/** A path as messages show it: '/path/to/file'. */
inline juce::String quoted (const juce::File& file)
{
    return quoted (file.getFullPathName());
}
} // namespace KLV::Render
