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

    /** The parsed top-level object, or a void value when the file is missing, unreadable,
        implausibly large or not a JSON object. Never reports anything. */
    static juce::var read (const juce::File& file);

    /** Reads the file for a change to it: ok with its object, or ok with a void value when
        there is no file or an empty one; otherwise what keeps it from being read, in words a
        user can act on ("it holds something other than settings"). A file that fails here
        is someone's and is never replaced. */
    static juce::Result readForChange (const juce::File& file, juce::var& parsed);

    /** The named property of a parsed file when it is a string, otherwise empty text. */
    static juce::String stringProperty (const juce::var& parsed, const juce::Identifier& key);

    /** Writes the properties to the file, creating its folder when missing (a plain file that
        stands where the folder should be is replaced by the folder), and replaces the file
        whole. On failure the previous file is untouched and the result says why. */
    static juce::Result write (const juce::File& file, const juce::var& properties);

    /** Sets the changed properties in the file as it is now and writes it back (as `write`
        does), keeping every other key it holds, whoever wrote it, while holding the file's
        lock between processes (see `lockName`). A missing or empty file gets the whole set
        of preferences with the changes applied; a file that exists but cannot be read (see
        `readForChange`) is left as it is, and the result says why. */
    static juce::Result update (const juce::File& file, const juce::DynamicObject& changes, const juce::DynamicObject& whole);

    /** The name of the framework's lock between processes that every change to this file
        holds. */
    static juce::String lockName (const juce::File& file);
};
} // namespace KLV
