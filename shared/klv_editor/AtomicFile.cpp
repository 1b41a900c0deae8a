#include "AtomicFile.h"

namespace KLV
{
namespace
{
    bool writeAll (const juce::File& file, const void* data, size_t numBytes)
    {
        {
            juce::FileOutputStream stream (file);

            if (! stream.openedOk() || ! stream.write (data, numBytes))
                return false;

            stream.flush();

            if (stream.getStatus().failed())
                return false;
        }

        // A short write (a full disk, a size limit) does not always report itself on flush,
        // so the file's size is the final word.
        return file.getSize() == (juce::int64) numBytes;
    }
} // namespace

bool AtomicFile::replaceContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // The temporary file is deleted when this goes out of scope, unless it has been renamed.
    const juce::TemporaryFile temporary (target);

    if (! writeAll (temporary.getFile(), data, numBytes))
        return false;

    // One rename, no retries: a target that cannot be replaced now is left alone rather than
    // keeping the message thread waiting.
    return temporary.getFile().replaceFileIn (target);
}

bool AtomicFile::replaceContent (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return replaceContent (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace KLV
