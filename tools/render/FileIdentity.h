#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** Where a name really leads, found as the system finds it: one part of the path at a time,
    each link read and its target taken from the folder the link really sits in (so "..", in
    the target or after a linked folder, means that folder's parent). The last parts need not
    exist yet; a chain longer than the system follows is left where it stopped. */
juce::File followLinks (const juce::File& file);

/** The system's reason a name leads nowhere (a loop of links, "Too many levels of symbolic
    links"); empty when it leads somewhere. */
juce::String linkProblem (const juce::File& file);

/** A path from the command line as the file the system reaches by it, from the working
    folder: a ".." after a linked folder leads to the parent of the folder linked to (as
    text, it would only drop the link's name). */
juce::File fileFromArgument (const juce::String& argument);

/** The same file, also when reached through another name (a link, "./", "..", a second
    hard link), whether or not it exists yet. */
bool sameFile (const juce::File& a, const juce::File& b);
} // namespace KLV::Render
