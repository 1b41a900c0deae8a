#include "InputFile.h"

#include "FileChunks.h"
#include "FileIdentity.h"
#include "MpegLength.h"
#include "Quoted.h"
#include "SoundFileDescriptor.h"
#include "SystemError.h"

#include <fcntl.h>
#include <optional>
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

    /** What a file's own header says about it, for the layouts walked here (FileChunks.h):
        libsndfile refuses some files without saying why, and shortens a file cut short
        without saying so. */
    struct HeaderFacts
    {
        juce::int64 channels = -1; // -1: not stated, or not read in this layout
        bool samplesBeforeFormat = false;
        bool samplesCutShort = false;
    };

    HeaderFacts readHeader (int fd)
    {
        HeaderFacts facts;
        struct stat info {};
        const auto layout = chunkLayoutOf (fd);
        if (layout == ChunkLayout::none || fstat (fd, &info) != 0)
            return facts;

        const bool wave = layout != ChunkLayout::aiff && layout != ChunkLayout::caf;
        const auto* formatName = wave ? "fmt " : layout == ChunkLayout::aiff ? "COMM" : "desc";
        const auto* samplesName = layout == ChunkLayout::aiff ? "SSND" : "data";
        bool formatSeen = false, samplesSeen = false;
        std::optional<juce::uint64> rf64SampleBytes;

        walkChunks (fd, [&] (const FileChunk& chunk) {
            unsigned char bytes[28] = {};
            const auto read = [&] (size_t count) {
                return chunk.size >= count && pread (fd, bytes, count, chunk.start) == (ssize_t) count;
            };
            if (chunk.name == "ds64" && layout == ChunkLayout::rf64 && read (16))
                rf64SampleBytes = readLittleEndian (bytes + 8, 8);
            if (chunk.name == formatName && ! formatSeen)
            {
                formatSeen = true;
                // The channel count: a WAVE format's second field, AIFF's first (signed), and
                // the seventh of CAF's description.
                if (wave && read (4))
                    facts.channels = (juce::int64) (layout == ChunkLayout::rifx ? readBigEndian (bytes + 2, 2) : readLittleEndian (bytes + 2, 2));
                else if (layout == ChunkLayout::aiff && read (2))
                    facts.channels = (juce::int16) readBigEndian (bytes, 2);
                else if (layout == ChunkLayout::caf && read (28))
                    facts.channels = (juce::int64) readBigEndian (bytes + 24, 4);
            }
            if (chunk.name == samplesName && ! samplesSeen)
            {
                samplesSeen = true;
                facts.samplesBeforeFormat = ! formatSeen && (layout == ChunkLayout::riff || layout == ChunkLayout::rifx);
                const auto claimed = chunk.sizeGivenElsewhere ? rf64SampleBytes : std::optional<juce::uint64> (chunk.size);
                facts.samplesCutShort = claimed.has_value() && *claimed > (juce::uint64) info.st_size - (juce::uint64) chunk.start;
            }
            return ! (formatSeen && samplesSeen);
        });
        return facts;
    }

    juce::String channelCountReason (juce::int64 channels)
    {
        return "it has " + juce::String (channels) + " channels; only mono and stereo files can be rendered";
    }

    juce::String whyNotReadable (int fd)
    {
        // libsndfile refuses more than 1024 channels without saying how many there were, and
        // samples before their format with a misleading "no data chunk".
        const auto header = readHeader (fd);
        if (header.channels > 2)
            return channelCountReason (header.channels);
        if (header.samplesBeforeFormat)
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

namespace
{
    /** The file open for reading, without waiting: something swapped in for it since it was
        looked at (a pipe) must not keep the program waiting for a writer. -1 with the reason. */
    int openRegularFile (const juce::File& file, juce::String& reason)
    {
        if (reason = checkKind (file); reason.isNotEmpty())
            return -1;
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
        {
            reason = systemErrorText();
            return -1;
        }
        struct stat info {};
        if (fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            reason = "it is not a regular file";
            ::close (fd);
            return -1;
        }
        fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
} // namespace

std::unique_ptr<InputFile> InputFile::open (const juce::File& file, juce::String& error)
{
    const auto failure = [&] (const juce::String& reason)
    {
        error = "cannot read " + quoted (file) + ": " + reason;
        return nullptr;
    };

    auto handle = std::make_unique<Handle>();
    juce::String reason;
    handle->fd = openRegularFile (file, reason);
    if (handle->fd < 0)
        return failure (reason);

    SF_INFO sfInfo {};
    handle->file = openSoundFile (handle->fd, SFM_READ, sfInfo);
    if (handle->file == nullptr)
        return failure (whyNotReadable (handle->fd));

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
    if (const auto mpegReason = mpegLengthProblem (handle->fd, sfInfo); mpegReason.isNotEmpty())
        return failure (mpegReason);

    std::unique_ptr<InputFile> input (new InputFile());
    input->path = file;
    input->identity = identityOf (handle->fd);
    input->framesChecked = sfInfo.frames;
    input->sampleRate = sfInfo.samplerate;
    input->numChannels = sfInfo.channels;
    // A stream whose length is unknown (or claimed beyond reason) is read to its end.
    input->length = juce::jmin ((juce::int64) sfInfo.frames, longestInput);
    input->lengthKnown = sfInfo.frames < longestInput;
    input->format = { sfInfo.format };
    input->metadata = std::make_unique<FileMetadata> (FileMetadata::readFrom (handle->file, handle->fd, input->format));

    // libsndfile stops at the end of a file cut short, and gives the length it holds.
    input->cutShort = readHeader (handle->fd).samplesCutShort;
    input->handle = std::move (handle);
    return input;
}

void InputFile::setAside()
{
    if (handle->file != nullptr)
        sf_close (std::exchange (handle->file, nullptr));
    metadata.reset();
    std::vector<double>().swap (interleaved);
}

void InputFile::closeUntilResumed()
{
    setAside();
    if (handle->fd >= 0)
        ::close (std::exchange (handle->fd, -1));
}

bool InputFile::resume (juce::String& error)
{
    if (handle->file != nullptr)
        return true;
    const auto failure = [&] (const juce::String& reason)
    {
        error = "cannot read " + quoted (path) + ": " + reason;
        closeUntilResumed();
        return false;
    };

    juce::String reason;
    if (handle->fd < 0 && (handle->fd = openRegularFile (path, reason)) < 0)
        return failure (reason);
    const auto now = identityOf (handle->fd);
    if (now.device != identity.device || now.inode != identity.inode)
        return failure ("another file took its name after it was checked; it is not rendered in its place");
    const auto changed = "it changed after it was checked";
    if (now.size != identity.size || now.modifiedNs != identity.modifiedNs)
        return failure (changed);

    // libsndfile reads from the descriptor's offset, which the check moved.
    SF_INFO sfInfo {};
    if (::lseek (handle->fd, 0, SEEK_SET) != 0 || (handle->file = openSoundFile (handle->fd, SFM_READ, sfInfo)) == nullptr)
        return failure (changed);
    if (sfInfo.format != format.format || sfInfo.channels != numChannels || sfInfo.samplerate != (int) sampleRate
        || sfInfo.frames != framesChecked)
        return failure (changed);
    metadata = std::make_unique<FileMetadata> (FileMetadata::readFrom (handle->file, handle->fd, format));
    return true;
}

InputFile::Identity InputFile::identityOf (int fd)
{
    struct stat info {};
    fstat (fd, &info);
    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
             (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec };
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
