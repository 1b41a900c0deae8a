/*
 * Writes rendered audio through libsndfile into the temporary file a PendingFile opened, then
 * checks the finished file. `create` takes that file's descriptor and opens a libsndfile writer on
 * it. It turns on clipping, the optional RF64-to-WAV downgrade and the quality setting, and builds
 * a Quantiser when the format has whole-number bits. `write` interleaves the caller's per-channel
 * samples, quantising them in place when there is a Quantiser, and counts the frames written.
 * `finish` closes everything through Handle, then `verify` reopens the file by its path and
 * compares it with what was written. Handle owns both the SNDFILE and the descriptor, so a failed
 * `create` still closes them when the object is dropped.
 */
#include "OutputFile.h"

#include "LossyQuality.h"
#include "SoundFileDescriptor.h"
#include "SystemError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
struct OutputFile::Handle
{
    int fd = -1;
    SNDFILE* file = nullptr;

    // Closes libsndfile first, which completes the header, then syncs and closes the descriptor.
    // Only the first failure is kept. std::exchange clears each member before it is closed, so a
    // second call, such as the destructor's after `finish`, does nothing.
    juce::Result close()
    {
        juce::Result result = juce::Result::ok();
        if (file != nullptr && sf_close (std::exchange (file, nullptr)) != 0)
            result = juce::Result::fail ("completing the file failed");
        if (fd >= 0)
        {
            // The data must be on the disk before the file may replace anything.
            if (::fsync (fd) != 0 && result.wasOk())
                result = juce::Result::fail (systemErrorText());
            if (::close (std::exchange (fd, -1)) != 0 && result.wasOk())
                result = juce::Result::fail (systemErrorText());
        }
        return result;
    }

    // The result is dropped here; only `finish` reports a failure to close.
    ~Handle() { close(); }
};

OutputFile::~OutputFile() = default;

std::unique_ptr<OutputFile> OutputFile::create (PendingFile& pending, SoundFileFormat format, int numChannels,
                                                int sampleRate, const EncodingSettings& settings, juce::String& error)
{
    // Plain `new`, because make_unique cannot reach the private constructor.
    std::unique_ptr<OutputFile> output (new OutputFile());
    output->path = pending.getTemporary();
    // The Handle exists before the descriptor is taken, so the descriptor has an owner from the
    // moment `takeDescriptor` hands it over.
    output->handle = std::make_unique<Handle>();
    auto& h = *output->handle;
    if (const auto opened = pending.open(); opened.failed())
    {
        error = opened.getErrorMessage();
        return nullptr;
    }
    h.fd = pending.takeDescriptor(); // of the one file made for this render, never reopened by name

    output->info.format = format.format;
    output->info.channels = numChannels;
    output->info.samplerate = sampleRate;
    // libsndfile needs format, channels and rate filled in before it opens for writing.
    h.file = openSoundFile (h.fd, SFM_WRITE, output->info);
    if (h.file == nullptr)
    {
        error = soundFileError (nullptr);
        return nullptr;
    }

    // Samples beyond full scale stop there rather than wrapping round in encodings libsndfile
    // rounds itself (u-law, A-law).
    sf_command (h.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (format.wavWhenItFits)
        sf_command (h.file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    output->wavWhenItFits = format.wavWhenItFits;
    applyQuality (h.file, format, settings.quality.value_or (EncodingSettings::defaultQuality), numChannels);

    // Positive only for formats rounded here. For example, 16 bits gives a Quantiser with scale
    // 32768 and values shifted left by 16, the full 32-bit range sf_writef_int expects.
    if (const int bits = format.wholeNumberBits(); bits > 0)
        output->quantiser.emplace (bits, isDithered (format, settings), numChannels, settings.ditherSeed);
    return output;
}

juce::StringArray OutputFile::setMetadata (const FileMetadata& metadata, const juce::String& codingLine)
{
    return metadata.writeTo (handle->file, codingLine);
}

juce::Result OutputFile::write (double* const* channels, int start, int count)
{
    const int numChannels = info.channels;
    sf_count_t done = 0;
    // Cleared so that the errno read after a short write comes from this write and not from some
    // earlier call.
    errno = 0;
    if (quantiser)
    {
        // The buffer is kept between calls and resized to count × channels: 512 stereo frames need
        // 1024 ints.
        wholeNumbers.resize ((size_t) (count * numChannels));
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < numChannels; ++c)
            {
                // A reference: the caller's sample is overwritten with the value the file will
                // hold.
                auto& sample = channels[c][start + i];
                const auto wholeNumber = quantiser->quantise (sample, c);
                // Frame-major interleaving: in stereo, frame 3 of channel 1 goes to index 3 × 2 +
                // 1 = 7.
                wholeNumbers[(size_t) (i * numChannels + c)] = wholeNumber;
                sample = Quantiser::toSample (wholeNumber);
            }
        done = sf_writef_int (handle->file, wholeNumbers.data(), count);
    }
    else
    {
        interleaved.resize ((size_t) (count * numChannels));
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < numChannels; ++c)
                interleaved[(size_t) (i * numChannels + c)] = channels[c][start + i];
        done = sf_writef_double (handle->file, interleaved.data(), count);
    }
    // A short count fails the write, and `written` is not advanced.
    if (done != count)
    {
        // Some encoders (Ogg) give a full disk as "Unspecified internal error"; the system's
        // reason, when it is one of those, tells the user what to do.
        const int systemError = errno;
        writeError = soundFileError (handle->file);
        // EFBIG arrives instead of SIGXFSZ, because PendingFile ignores that signal.
        if (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG)
            if (const juce::String reason (std::strerror (systemError)); ! writeError.contains (reason))
                writeError = reason;
        return juce::Result::fail (writeError);
    }
    // Counted in frames; `verify` compares this count with the frame count in the file's header.
    written += count;
    return juce::Result::ok();
}

juce::Result OutputFile::finish()
{
    // Verification needs the completed header and the data on disk, which only `close` provides.
    if (const auto closed = handle->close(); closed.failed())
        return closed;
    return verify();
}

juce::Result OutputFile::verify() const
{
    SF_INFO found {};
    // Opened again by its path, because the descriptor was closed by `finish`.
    SNDFILE* file = sf_open (path.getFullPathName().toRawUTF8(), SFM_READ, &found);
    if (file == nullptr)
        return juce::Result::fail ("the finished file cannot be read back (" + soundFileError (nullptr) + ")");

    juce::String problem;
    // An RF64 file that fits a WAV file's header after all becomes one (in its extensible form).
    const bool formatAsWritten = found.format == info.format
                              || (wavWhenItFits && found.format == (SF_FORMAT_WAVEX | (info.format & SF_FORMAT_SUBMASK)));
    if (! formatAsWritten || found.channels != info.channels || found.samplerate != info.samplerate)
        problem = "its header does not describe what was written";
    else if (found.frames != written)
        problem = "it holds " + juce::String (found.frames) + " samples of the " + juce::String (written) + " written";
    else if (written > 0)
    {
        std::vector<double> last ((size_t) info.channels);
        // Seeking to the last frame and reading it shows the data reaches the end the header
        // claims.
        if (sf_seek (file, written - 1, SEEK_SET) < 0 || sf_readf_double (file, last.data(), 1) != 1)
            problem = "its last sample cannot be read back";
    }
    sf_close (file);
    if (problem.isNotEmpty())
        return juce::Result::fail ("the finished file is incomplete: " + problem);
    return juce::Result::ok();
}
} // namespace KLV::Render
