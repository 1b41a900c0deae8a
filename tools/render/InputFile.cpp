#include "InputFile.h"

#include "FileIdentity.h"

#include "MpegLength.h"
#include "SoundFileDescriptor.h"
#include "SystemError.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    // The processor's filters are designed for audio rates: below 8 kHz its side chain's band
    // limit passes the Nyquist frequency even when oversampled, and nothing records above
    // 768 kHz (a header claiming more is damaged).
    constexpr double lowestSampleRate = 8000.0;
    constexpr double highestSampleRate = 768000.0;

    // The most samples a render takes from one file: 2^40, over eight months at 48 kHz.
    constexpr juce::int64 longestInput = (juce::int64) 1 << 40;

    /** A line "Name : value" of libsndfile's parse log, or nothing. */
    juce::String logValue (const juce::String& log, const juce::String& name)
    {
        for (const auto& line : juce::StringArray::fromLines (log))
            if (line.trim().startsWith (name + " ") && line.containsChar (':'))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return {};
    }

    juce::String parseLog (SNDFILE* file)
    {
        char text[16384] = {};
        sf_command (file, SFC_GET_LOG_INFO, text, sizeof (text) - 1);
        // The log quotes the file's own bytes, which need not be UTF-8 (reading them as such
        // overran the string's buffer); only its ASCII is of use here.
        for (auto& c : text)
            if ((unsigned char) c >= 0x80)
                c = '?';
        return juce::String (text);
    }

    /** Whether a RIFF file's "data" chunk comes before its "fmt " chunk, which libsndfile
        refuses with a misleading "no data chunk". */
    bool samplesComeBeforeFormat (int fd)
    {
        char header[12] = {};
        if (pread (fd, header, sizeof (header), 0) != (ssize_t) sizeof (header) || std::memcmp (header, "RIFF", 4) != 0)
            return false;
        for (off_t position = 12;;)
        {
            unsigned char chunk[8] = {};
            if (pread (fd, chunk, sizeof (chunk), position) != (ssize_t) sizeof (chunk))
                return false;
            if (std::memcmp (chunk, "fmt ", 4) == 0)
                return false;
            if (std::memcmp (chunk, "data", 4) == 0)
                return true;
            const auto size = (off_t) chunk[4] | (off_t) chunk[5] << 8 | (off_t) chunk[6] << 16 | (off_t) chunk[7] << 24;
            position += 8 + size + (size & 1);
        }
    }

    juce::String channelCountReason (juce::int64 channels)
    {
        return "it has " + juce::String (channels) + " channels; only mono and stereo files can be rendered";
    }

    juce::String whyNotReadable (int fd, const juce::String& log)
    {
        // libsndfile refuses more than 1024 channels without saying how many there were.
        if (const auto channels = logValue (log, "Channels"); channels.getLargeIntValue() > 2)
            return channelCountReason (channels.getLargeIntValue());
        if (samplesComeBeforeFormat (fd))
            return "its samples (the 'data' chunk) come before their description (the 'fmt ' chunk), an order this program cannot read";
        const juce::String reason (sf_strerror (nullptr));
        return "not an audio file this program can read (" + reason.trimCharactersAtEnd (".") + ")";
    }

    /** Why `file` is not a regular file that can be opened, or nothing. */
    juce::String checkKind (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return systemErrorText();
        if (S_ISDIR (info.st_mode))
            return "it is a folder";
        if (! S_ISREG (info.st_mode))
            return "it is a pipe, socket or device, not a file; copy what it gives into a file and render that";
        return {};
    }
} // namespace

struct InputFile::Handle
{
    int fd = -1;
    SNDFILE* file = nullptr;

    ~Handle()
    {
        if (file != nullptr)
            sf_close (file);
        if (fd >= 0)
            ::close (fd);
    }
};

InputFile::~InputFile() = default;

std::unique_ptr<InputFile> InputFile::open (const juce::File& file, juce::String& error)
{
    const auto failure = [&] (const juce::String& reason)
    {
        error = "cannot read " + quoted (file) + ": " + reason;
        return nullptr;
    };

    if (const auto reason = checkKind (file); reason.isNotEmpty())
        return failure (reason);

    // Opened once, without waiting: something swapped in for the file since the check (a
    // pipe) must not keep the program waiting for a writer.
    auto handle = std::make_unique<Handle>();
    handle->fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle->fd < 0)
        return failure (systemErrorText());
    struct stat info {};
    if (fstat (handle->fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return failure ("it is not a regular file");
    fcntl (handle->fd, F_SETFL, fcntl (handle->fd, F_GETFL) & ~O_NONBLOCK);

    SF_INFO sfInfo {};
    handle->file = openSoundFile (handle->fd, SFM_READ, sfInfo);
    if (handle->file == nullptr)
        return failure (whyNotReadable (handle->fd, parseLog (nullptr)));

    if (sfInfo.channels < 1 || sfInfo.channels > 2)
        return failure (channelCountReason (sfInfo.channels));
    if (sfInfo.samplerate < lowestSampleRate || sfInfo.samplerate > highestSampleRate)
    {
        error = quoted (file) + " has a sample rate of " + juce::String (sfInfo.samplerate) + " Hz; files from "
              + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz can be rendered";
        return nullptr;
    }
    if (sfInfo.frames < 0)
        return failure ("its header gives no usable length");
    if (const auto reason = mpegLengthProblem (handle->fd, sfInfo); reason.isNotEmpty())
        return failure (reason);

    std::unique_ptr<InputFile> input (new InputFile());
    input->sampleRate = sfInfo.samplerate;
    input->numChannels = sfInfo.channels;
    // A stream whose length is unknown (or claimed beyond reason) is read to its end.
    input->length = juce::jmin ((juce::int64) sfInfo.frames, longestInput);
    input->lengthKnown = sfInfo.frames < longestInput;
    input->format = { sfInfo.format };
    input->metadata = FileMetadata::readFrom (handle->file, handle->fd, input->format);

    // libsndfile stops at the end of a file cut short and logs what the header claimed.
    const auto log = parseLog (handle->file);
    for (const auto* samples : { "data", "SSND" })
        if (logValue (log, samples).contains ("should be"))
            input->lengthNote = "the input's header claims more samples than the file holds (cut short?); the "
                              + juce::String (input->length) + " it holds are rendered";
    input->handle = std::move (handle);
    return input;
}

bool InputFile::needsDoublePrecision() const noexcept
{
    return format.wholeNumberBits() > 24 || format.encoding() == SF_FORMAT_DOUBLE;
}

int InputFile::read (juce::AudioBuffer<double>& into, int count, juce::String& error)
{
    interleaved.resize ((size_t) (count * numChannels));
    const auto got = (int) sf_readf_double (handle->file, interleaved.data(), count);
    if (got < count && sf_error (handle->file) != SF_ERR_NO_ERROR)
    {
        error = soundFileError (handle->file);
        return -1;
    }
    for (int c = 0; c < numChannels; ++c)
    {
        auto* channel = into.getWritePointer (c);
        for (int i = 0; i < got; ++i)
            channel[i] = interleaved[(size_t) (i * numChannels + c)];
    }
    return got;
}
} // namespace KLV::Render
