#pragma once

#include <fcntl.h>
#include <sndfile.h>

namespace KLV::Render
{
/** libsndfile on a copy of `fd` that it owns and closes. It closes the descriptor it was
    given when it fails to open a file, whatever it was told, so the caller's stays the
    caller's to use and close. */
inline SNDFILE* openSoundFile (int fd, int mode, SF_INFO& info)
{
    const int copy = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
    return copy < 0 ? nullptr : sf_open_fd (copy, mode, &info, SF_TRUE);
}
} // namespace KLV::Render
