#include "AtomicFile.h"

namespace KLV
{
namespace
{
    /** The system's own words for a stream's failure, in brackets, when it gave any. */
    juce::String systemReason (const juce::FileOutputStream& stream)
    {
        const auto message = stream.getStatus().getErrorMessage();
        return message.isEmpty() ? juce::String() : " (" + message + ")";
    }

    juce::Result writeAll (const juce::File& file, const void* data, size_t numBytes)
    {
        {
            juce::FileOutputStream stream (file);

            if (! stream.openedOk())
                return juce::Result::fail ("the folder cannot be written to" + systemReason (stream));

            const bool written = stream.write (data, numBytes);
            stream.flush();
            if (! written || stream.getStatus().failed())
                return juce::Result::fail ("the file could not be written" + systemReason (stream));
        }

        // A short write (a full disk, a size limit) does not always report itself on flush,
        // so the file's size is the final word.
        if (file.getSize() != (juce::int64) numBytes)
            return juce::Result::fail ("the disk took only part of the file (it may be full)");

        return juce::Result::ok();
    }
} // namespace

juce::Result AtomicFile::replaceContent (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return juce::Result::fail ("no file was named");

    if (target.isDirectory())
        return juce::Result::fail ("a folder of that name is in the way");

    // The temporary file is deleted when this goes out of scope, unless it has been renamed.
    const juce::TemporaryFile temporary (target);

    if (const auto written = writeAll (temporary.getFile(), data, numBytes); written.failed())
        return written;

    // One rename, no retries: a target that cannot be replaced now is left alone rather than
    // keeping the message thread waiting.
    if (! temporary.getFile().replaceFileIn (target))
        return juce::Result::fail ("the existing file could not be replaced");

    return juce::Result::ok();
}

juce::Result AtomicFile::replaceContent (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return replaceContent (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace KLV
