#include "PendingFile.h"

#include "FileIdentity.h"
#include "Interruption.h"
#include "SystemError.h"

#include <cerrno>
#include <csignal>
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
    fd = ::open (getTemporary().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bytesWritten = 0;
    return fd < 0 ? juce::Result::fail (systemErrorText()) : juce::Result::ok();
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
    if (::close (std::exchange (fd, -1)) != 0 && result.wasOk())
        result = juce::Result::fail (systemErrorText());
    if (result.wasOk() && getTemporary().getSize() != bytesWritten)
        result = juce::Result::fail ("the finished file holds " + juce::String (getTemporary().getSize()) + " of "
                                     + juce::String (bytesWritten) + " bytes");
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
        return "the folder '" + folder.getFullPathName() + "' does not exist";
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
        return "the folder '" + folder.getFullPathName() + "' cannot be written (" + systemErrorText() + ")";
    return {};
}
} // namespace KLV::Render
