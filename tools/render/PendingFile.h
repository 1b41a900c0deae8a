#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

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
    ~PendingFile();

    /** The name given, and the file that will really be replaced (a link's target). */
    const juce::File& getTarget() const { return target; }
    const juce::File& getResolvedTarget() const { return temporary.getTargetFile(); }
    const juce::File& getTemporary() const { return temporary.getFile(); }

    /** Writes the whole content to the temporary file, checks every write and that all of
        it reached the disk. */
    juce::Result write (const void* data, size_t size);

    /** The same piece by piece, for content made as a render goes: `open` starts the
        temporary file empty, `append` adds to it, `finish` puts it on the disk and checks
        that it holds everything appended.

        The temporary file is made new by `open`, readable by this user only, and is written
        only through the descriptor it was made with; `commit` gives permissions and moves it
        only while it is still that file, so a link or file put under its name is never
        written, given permissions or moved into place. */
    juce::Result open();

    /** After `open`, the descriptor of the temporary file for the caller to write and close
        (instead of `append` and `finish`). */
    int takeDescriptor();
    juce::Result append (const void* data, size_t size);
    juce::Result finish();

    /** Moves the temporary file over the target. */
    juce::Result commit();

private:
    juce::File target;
    juce::TemporaryFile temporary;
    int listedAs = -1; // in the list a second Ctrl-C removes (Interruption.h)
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    juce::int64 bytesWritten = 0;

    JUCE_DECLARE_NON_COPYABLE (PendingFile)
};

/** Why a target cannot be written, checked before any work: a missing or unwritable folder,
    a folder, pipe or device in its place, or a file the user may not change, unless
    `replaceProtected` (--force). Empty when nothing stands in the way that can be seen in
    advance. */
juce::String reasonTargetCannotBeWritten (const juce::File& target, bool replaceProtected);
} // namespace KLV::Render
