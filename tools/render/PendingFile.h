#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** A file written under a hidden temporary name beside its target and moved over the
    target only by `commit`. Dropped uncommitted, it takes the temporary file with it, so a
    failed render leaves neither a partial file nor a changed target.

    A target that is a symbolic link is written where the link points, so the link stays
    and its file gets the new content; a target that exists keeps its permissions. Writes
    beyond a file-size limit fail with the system's reason instead of ending the program. */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);

    /** The name given, and the file that will really be replaced (a link's target). */
    const juce::File& getTarget() const { return target; }
    const juce::File& getResolvedTarget() const { return temporary.getTargetFile(); }
    const juce::File& getTemporary() const { return temporary.getFile(); }

    /** Writes the whole content to the temporary file, checks every write and that all of
        it reached the disk. */
    juce::Result write (const void* data, size_t size);

    /** Moves the temporary file over the target. */
    juce::Result commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
};

/** Where a name really leads: the final target of a chain of symbolic links (which need not
    exist yet), else the name itself. */
juce::File followLinks (const juce::File& file);

/** Why a target cannot be written, checked before any work: a missing or unwritable folder,
    a folder, pipe or device in its place. Empty when nothing stands in the way that can be
    seen in advance. */
juce::String reasonTargetCannotBeWritten (const juce::File& target);
} // namespace KLV::Render
