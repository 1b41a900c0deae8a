#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Testing
{
/** A file's bytes exactly as they are on disk (no line-ending or encoding conversion). */
inline juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString();
}
} // namespace KLV::Testing
