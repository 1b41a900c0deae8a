#pragma once

#include <juce_core/juce_core.h>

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

/** libsndfile's reason for the last failure on `file` (or the last failed open), with the
    system's own text where it has one: "No space left on device", not "System error : No
    space left on device.". */
inline juce::String soundFileError (SNDFILE* file)
{
    auto text = juce::String (sf_strerror (file)).trimCharactersAtEnd (".");
    for (const auto* prefix : { "System error : ", "Error : " })
        if (text.startsWith (prefix))
            text = text.fromFirstOccurrenceOf (prefix, false, false);
    return text;
}
} // namespace KLV::Render
