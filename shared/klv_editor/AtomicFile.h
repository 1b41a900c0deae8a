#pragma once

#include <juce_core/juce_core.h>

namespace KLV
{
/** Replaces a file's whole content in one step: the bytes go to a temporary file beside the
    target, are checked, and the temporary file is then renamed over the target. A failure at
    any point leaves the target as it was and removes the temporary file. */
struct AtomicFile
{
    /** Ok when the target now holds exactly these bytes; otherwise what went wrong, in words
        a user can act on ("the folder cannot be written to (Permission denied)"). */
    static juce::Result replaceContent (const juce::File& target, const void* data, size_t numBytes);

    /** The text as UTF-8 without a byte-order mark, written exactly as given. */
    static juce::Result replaceContent (const juce::File& target, const juce::String& text);
};
} // namespace KLV
