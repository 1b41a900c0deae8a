#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** A file written under a hidden temporary name beside its target and moved over the
    target only by `commit`. Dropped uncommitted, it takes the temporary file with it, so a
    failed render leaves neither a partial file nor a changed target. */
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);

    const juce::File& getTarget() const { return temporary.getTargetFile(); }
    const juce::File& getTemporary() const { return temporary.getFile(); }

    /** Writes the whole content to the temporary file. */
    juce::Result write (const void* data, size_t size);

    /** Moves the temporary file over the target. */
    juce::Result commit();

private:
    juce::TemporaryFile temporary;
};

/** Why a target cannot be written, checked before any work: a missing folder, a folder in
    its place. Empty when nothing stands in the way that can be seen in advance. */
juce::String reasonTargetCannotBeWritten (const juce::File& target);
} // namespace KLV::Render
