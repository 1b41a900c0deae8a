#include "PendingFile.h"

#include "FileIdentity.h"
#include "Interruption.h"
#include "Quoted.h"
#include "SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    /** By default a write beyond the process's file-size limit ends the program with SIGXFSZ;
        ignored, the write fails with EFBIG, which is reported like a full disk. */
    void letFileSizeLimitFailWrites()
    {
        static const bool once = [] { std::signal (SIGXFSZ, SIG_IGN); return true; }();
        juce::ignoreUnused (once);
    }

    /** Why the user may not change an existing file: no write permission for them, or none
        for anyone (which only stops users other than root). Empty when nothing protects it. */
    juce::String writeProtection (const juce::File& file, const struct stat& info)
    {
        if (::access (file.getFullPathName().toRawUTF8(), W_OK) != 0 && (errno == EACCES || errno == EPERM))
            return systemErrorText();
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return "no one may write it";
        return {};
    }

    /** The permissions a new file gets (0666 less the umask), read without changing the umask,
        which other threads may be using. */
    mode_t newFileMode()
    {
        mode_t mask = 022;
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("Umask:"))
                mask = (mode_t) std::strtol (line.fromFirstOccurrenceOf (":", false, false).trim().toRawUTF8(), nullptr, 8) & 0777;
        return (mode_t) (0666 & ~mask);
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

PendingFile::PendingFile (const juce::File& t)
    : target (t),
      temporary (followLinks (t), juce::TemporaryFile::useHiddenFile)
{
    letFileSizeLimitFailWrites();
    listedAs = listTemporary (getTemporary().getFullPathName().toRawUTF8());
}

PendingFile::~PendingFile()
{
    if (fd >= 0)
        ::close (fd);
    unlistTemporary (listedAs);
}

juce::Result PendingFile::write (const void* data, size_t size)
{
    auto result = open();
    if (result.wasOk())
        result = append (data, size);
    const auto finished = finish();
    return result.wasOk() ? finished : result;
}

juce::Result PendingFile::open()
{
    bytesWritten = 0;
    if (fd >= 0)
        return ::ftruncate (fd, 0) == 0 && ::lseek (fd, 0, SEEK_SET) == 0 ? juce::Result::ok() : juce::Result::fail (systemErrorText());
    if (inode != 0)
        return juce::Result::fail ("the file was already written");
    // A new file only this user may read, never something already there under its name (a
    // link someone put in its place); it is known by its device and inode from here on.
    fd = ::open (getTemporary().getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return juce::Result::fail (systemErrorText());
    struct stat info {};
    if (::fstat (fd, &info) != 0)
        return juce::Result::fail (systemErrorText());
    device = info.st_dev;
    inode = info.st_ino;
    return juce::Result::ok();
}

int PendingFile::takeDescriptor()
{
    return std::exchange (fd, -1);
}

juce::Result PendingFile::append (const void* data, size_t size)
{
    if (fd < 0)
        return juce::Result::fail ("the file is not open");
    const auto result = writeAll (fd, static_cast<const char*> (data), size);
    bytesWritten += (juce::int64) size;
    return result;
}

juce::Result PendingFile::finish()
{
    if (fd < 0)
        return juce::Result::fail ("the file is not open");
    auto result = ::fsync (fd) == 0 ? juce::Result::ok() : juce::Result::fail (systemErrorText());
    struct stat info {};
    if (result.wasOk() && ::fstat (fd, &info) != 0)
        result = juce::Result::fail (systemErrorText());
    if (result.wasOk() && info.st_size != bytesWritten)
        result = juce::Result::fail ("the finished file holds " + juce::String ((juce::int64) info.st_size) + " of "
                                     + juce::String (bytesWritten) + " bytes");
    if (::close (std::exchange (fd, -1)) != 0 && result.wasOk())
        result = juce::Result::fail (systemErrorText());
    return result;
}

namespace
{
    /** The temporary file opened again, only if it is still the very file made for it (not a
        link or another file put under its name since); -1 otherwise. */
    int reopenSame (const std::string& path, dev_t device, ino_t inode)
    {
        const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat (fd, &info) == 0 && info.st_dev == device && info.st_ino == inode)
            return fd;
        if (fd >= 0)
            ::close (fd);
        return -1;
    }
} // namespace

juce::Result PendingFile::commit()
{
    const auto from = getTemporary().getFullPathName().toStdString();
    const auto to = getResolvedTarget().getFullPathName().toStdString();
    if (inode == 0 || ! getTemporary().existsAsFile())
        return juce::Result::fail ("nothing was written");
    const auto replacedMeanwhile = juce::Result::fail ("its temporary file " + quoted (getTemporary())
                                                       + " was replaced while it was written");
    const int same = reopenSame (from, device, inode);
    if (same < 0)
        return replacedMeanwhile;

    // The new content takes the old file's place and keeps who may read and change it; a new
    // file gets what any new file gets.
    struct stat existing {};
    const bool replacing = ::stat (to.c_str(), &existing) == 0;
    auto result = juce::Result::ok();
    if (::fchmod (same, replacing ? existing.st_mode & 07777 : newFileMode()) != 0)
        result = juce::Result::fail (systemErrorText());
    if (result.wasOk() && replacing)
    {
        [[maybe_unused]] const int owned = ::fchown (same, existing.st_uid, existing.st_gid); // only root may give files away
    }
    ::close (same);
    if (result.failed())
        return result;

    // What is moved into place must still be the file written and given those permissions.
    struct stat named {};
    if (::lstat (from.c_str(), &named) != 0 || named.st_dev != device || named.st_ino != inode)
        return replacedMeanwhile;
    if (std::rename (from.c_str(), to.c_str()) != 0)
        return juce::Result::fail (systemErrorText());
    unlistTemporary (std::exchange (listedAs, -1));
    return juce::Result::ok();
}

juce::String reasonTargetCannotBeWritten (const juce::File& target, bool replaceProtected)
{
    if (const auto problem = linkProblem (target); problem.isNotEmpty())
        return problem;
    const auto resolved = followLinks (target);
    const auto folder = resolved.getParentDirectory();
    if (! folder.isDirectory())
        return "the folder " + quoted (folder) + " does not exist";
    if (resolved.isDirectory())
        return "it is a folder";

    struct stat info {};
    const bool exists = ::stat (resolved.getFullPathName().toRawUTF8(), &info) == 0;
    if (exists && ! S_ISREG (info.st_mode))
        return "it is a pipe, socket or device, which a finished file cannot replace; give the name of a file";
    if (exists && ! replaceProtected)
        if (const auto protection = writeProtection (resolved, info); protection.isNotEmpty())
            return "it is write-protected (" + protection + "); --force replaces it";
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "the folder " + quoted (folder) + " cannot be written (" + systemErrorText() + ")";
    return {};
}
} // namespace KLV::Render
