#include "PendingFile.h"

namespace KLV::Render
{
PendingFile::PendingFile (const juce::File& target)
    : temporary (target, juce::TemporaryFile::useHiddenFile)
{
}

juce::Result PendingFile::write (const void* data, size_t size)
{
    juce::FileOutputStream stream (getTemporary());
    if (stream.failedToOpen())
        return stream.getStatus();
    if (! stream.write (data, size))
        return juce::Result::fail ("the disk did not take all of it");
    stream.flush();
    return stream.getStatus();
}

juce::Result PendingFile::commit()
{
    if (! getTemporary().existsAsFile())
        return juce::Result::fail ("nothing was written");
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("it could not be replaced");
    return juce::Result::ok();
}

juce::String reasonTargetCannotBeWritten (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return "the folder '" + folder.getFullPathName() + "' does not exist";
    if (target.isDirectory())
        return "it is a folder";
    return {};
}
} // namespace KLV::Render
