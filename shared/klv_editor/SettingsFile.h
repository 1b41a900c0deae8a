#pragma once

#include <juce_core/juce_core.h>

namespace KLV
{
/** The per-user settings file: a JSON object of string properties, written with two-space
    indent and CR LF between lines (none after the closing brace), read back leniently. */
struct SettingsFile
{
    /** The file's exact text for an object's properties, in their order. */
    static juce::String toText (const juce::var& properties);

    /** The parsed top-level object or array, or a void value when the file is missing,
        unreadable, implausibly large or not JSON. Never reports anything. */
    static juce::var read (const juce::File& file);

    /** The named property of a parsed file when it is a string, otherwise empty text. */
    static juce::String stringProperty (const juce::var& parsed, const juce::Identifier& key);

    /** Writes the properties to the file, creating its folder when missing (a plain file that
        stands where the folder should be is replaced by the folder), and replaces the file
        whole. False, with the previous file untouched, when that fails. */
    static bool write (const juce::File& file, const juce::var& properties);

    /** Sets the changed properties in the file as it is now and writes it back (as `write`
        does), keeping every other key it holds, whoever wrote it. When the file holds no
        object, the whole set of preferences is written with the changes applied. */
    static bool update (const juce::File& file, const juce::DynamicObject& changes, const juce::DynamicObject& whole);
};
} // namespace KLV
