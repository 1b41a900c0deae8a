#pragma once

#include "PendingFile.h"

#include <vector>

namespace KLV::Render
{
/** Moves pending files over their targets as one change. Before a target is replaced its old
    content is kept aside (a second name for the same file, so it costs nothing); when a later
    file cannot be moved, every target already replaced gets its old content back and every
    one that did not exist before is removed. Either all of the files are in place or, as far
    as the disk allows, none changed: what could not be put back is named in `notRestored`. */
juce::Result commitTogether (const std::vector<PendingFile*>& files, juce::StringArray& notRestored);
} // namespace KLV::Render
