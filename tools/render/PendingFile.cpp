#include "PendingFile.h"

#include "SystemError.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    // A chain of links longer than the system follows is a loop.
    constexpr int maximumLinks = 40;

    /** By default a write beyond the process's file-size limit ends the program with SIGXFSZ;
        ignored, the write fails with EFBIG, which is reported like a full disk. */
    void letFileSizeLimitFailWrites()
    {
        static const bool once = [] { std::signal (SIGXFSZ, SIG_IGN); return true; }();
        juce::ignoreUnused (once);
    }

    juce::Result writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto done = ::write (fd, data, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return juce::Result::fail (done < 0 ? systemErrorText() : juce::String ("the disk took no more"));
            data += done;
            size -= (size_t) done;
        }
        return juce::Result::ok();
    }
} // namespace

juce::File followLinks (const juce::File& file)
{
    namespace fs = std::filesystem;
    fs::path path (file.getFullPathName().toStdString());
    for (int i = 0; i < maximumLinks; ++i)
    {
        std::error_code error;
        if (! fs::is_symlink (fs::symlink_status (path, error)))
            break;
        const auto next = fs::read_symlink (path, error);
        if (error)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return juce::File (juce::String (fs::absolute (path).lexically_normal().string()));
}

PendingFile::PendingFile (const juce::File& t)
    : target (t),
      temporary (followLinks (t), juce::TemporaryFile::useHiddenFile)
{
    letFileSizeLimitFailWrites();
}

juce::Result PendingFile::write (const void* data, size_t size)
{
    const int fd = ::open (getTemporary().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return juce::Result::fail (systemErrorText());

    auto result = writeAll (fd, static_cast<const char*> (data), size);
    if (result.wasOk() && ::fsync (fd) != 0)
        result = juce::Result::fail (systemErrorText());
    if (::close (fd) != 0 && result.wasOk())
        result = juce::Result::fail (systemErrorText());
    if (result.wasOk() && getTemporary().getSize() != (juce::int64) size)
        result = juce::Result::fail ("the finished file holds " + juce::String (getTemporary().getSize()) + " of "
                                     + juce::String ((juce::int64) size) + " bytes");
    return result;
}

juce::Result PendingFile::commit()
{
    const auto from = getTemporary().getFullPathName().toStdString();
    const auto to = getResolvedTarget().getFullPathName().toStdString();
    struct stat existing {};
    if (! getTemporary().existsAsFile())
        return juce::Result::fail ("nothing was written");

    if (::stat (to.c_str(), &existing) == 0)
    {
        // The new content takes the old file's place and keeps who may read and change it.
        if (::chmod (from.c_str(), existing.st_mode & 07777) != 0)
            return juce::Result::fail (systemErrorText());
        [[maybe_unused]] const int owned = ::chown (from.c_str(), existing.st_uid, existing.st_gid); // only root may give files away
    }
    if (std::rename (from.c_str(), to.c_str()) != 0)
        return juce::Result::fail (systemErrorText());
    return juce::Result::ok();
}

juce::String reasonTargetCannotBeWritten (const juce::File& target)
{
    const auto resolved = followLinks (target);
    const auto folder = resolved.getParentDirectory();
    if (! folder.isDirectory())
        return "the folder '" + folder.getFullPathName() + "' does not exist";
    if (resolved.isDirectory())
        return "it is a folder";

    struct stat info {};
    if (::stat (resolved.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        return "it is a pipe, socket or device, which a finished file cannot replace; give the name of a file";
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "the folder '" + folder.getFullPathName() + "' cannot be written (" + systemErrorText() + ")";
    return {};
}
} // namespace KLV::Render
