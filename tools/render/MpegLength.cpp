/*
 * Detects an MPEG file whose libsndfile frame count falls short of its true length, by counting
 * the frames with libmpg123. The library reads through callbacks on a Reader that uses pread with
 * its own position, so the shared descriptor's offset is untouched. countedLength scans the whole
 * stream, and mpegLengthProblem compares that count with SF_INFO's.
 */
#include "MpegLength.h"

#include <mpg123.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    /** The file read by position, so that the descriptor libsndfile reads keeps its offset. */
    struct Reader
    {
        int fd;
        off_t position = 0;
    };

    ssize_t readAt (void* handle, void* buffer, size_t size)
    {
        auto& reader = *static_cast<Reader*> (handle);
        ssize_t n;
        // Retried on EINTR, so an interrupting signal does not turn the read into an error.
        do
            n = ::pread (reader.fd, buffer, size, reader.position);
        while (n < 0 && errno == EINTR);
        if (n > 0)
            reader.position += n;
        return n;
    }

    off_t seekTo (void* handle, off_t offset, int whence)
    {
        auto& reader = *static_cast<Reader*> (handle);
        off_t base = 0;
        if (whence == SEEK_CUR)
            base = reader.position;
        else if (whence == SEEK_END)
        {
            struct stat info {};
            if (::fstat (reader.fd, &info) != 0)
                return -1;
            base = info.st_size;
        }
        // A position before the start of the file is refused, as lseek does.
        if (base + offset < 0)
            return -1;
        reader.position = base + offset;
        return reader.position;
    }

    /** The number of samples the frames of the file hold, or -1 when it cannot be told. */
    juce::int64 countedLength (int fd)
    {
        // mpg123_init runs once per process through static initialisation; a failure is remembered
        // and every later call returns -1.
        static const bool initialised = [] { return mpg123_init() == MPG123_OK; }();
        if (! initialised)
            return -1;
        // Closes and deletes the handle on every return path.
        struct Handle
        {
            mpg123_handle* h = mpg123_new (nullptr, nullptr);
            ~Handle()
            {
                if (h != nullptr)
                {
                    mpg123_close (h);
                    mpg123_delete (h);
                }
            }
        } handle;
        if (handle.h == nullptr)
            return -1;
        Reader reader { fd };
        mpg123_param (handle.h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        juce::int64 length = -1;
        // Any failing step leaves the length at -1; mpg123_scan reads every frame, so the count is
        // exact rather than estimated.
        if (mpg123_replace_reader_handle (handle.h, readAt, seekTo, nullptr) == MPG123_OK
            && mpg123_open_handle (handle.h, &reader) == MPG123_OK && mpg123_scan (handle.h) == MPG123_OK)
            length = (juce::int64) mpg123_length (handle.h);
        return length;
    }
} // namespace

juce::String mpegLengthProblem (int fd, const SF_INFO& info)
{
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        return {};
    // One frame's worth either way is how the two may count the encoder's padding.
    constexpr juce::int64 oneFrame = 1152;
    const auto counted = countedLength (fd);
    // Only a count more than one frame longer is reported: at 44100 Hz, 1152 samples allow about
    // 26 ms of difference, and a shorter or failed count gives no problem.
    if (counted < 0 || counted <= (juce::int64) info.frames + oneFrame)
        return {};
    const auto seconds = [&] (juce::int64 samples) { return juce::String ((double) samples / info.samplerate, 1) + " s"; };
    return "its length is not recorded in it and its bit rate varies, so it would be cut short (after "
         + seconds (info.frames) + " of its " + seconds (counted) + "); convert it to WAV or FLAC first";
}
} // namespace KLV::Render
