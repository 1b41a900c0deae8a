#pragma once

#include "FileMetadata.h"
#include "SoundFileFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace KLV::Render
{
/** An audio file opened for one pass from start to end, in any format libsndfile reads. Only
    regular files are opened: a pipe or a device is refused before anything waits on it.

    A file is opened once, when it is checked, and rendered from that same opening: what
    takes its name in between is never rendered in its place. While it waits for its render
    it can be set aside, keeping little more than its descriptor. */
class InputFile
{
public:
    ~InputFile();

    /** The file, or null with the reason in `error` (the system's own text for a failed
        open). Mono and stereo files from 8 kHz to 768 kHz are taken. */
    static std::unique_ptr<InputFile> open (const juce::File& file, juce::String& error);

    /** Lets go of what reading takes (libsndfile's state, the metadata, the buffers) until
        `resume`, keeping the file open: one descriptor and a few bytes, so that thousands of
        checked inputs can wait for their renders. */
    void setAside();

    /** Sets it aside and closes it too, remembering which file it was: for inputs beyond the
        descriptors the process may open. */
    void closeUntilResumed();

    /** Makes a file set aside readable again, from its start. One kept open is read through
        the descriptor its check opened; one closed is opened again by name and taken only
        when it is the very file that was checked. Either way a file that changed since (its
        size, time of change or format) is refused: false with the reason in `error`. */
    bool resume (juce::String& error);

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    /** The samples the header promises; reading may end sooner in a file cut short. */
    juce::int64 getLengthInSamples() const noexcept { return length; }
    /** False for a stream that does not say how long it is. */
    bool isLengthKnown() const noexcept { return lengthKnown; }
    SoundFileFormat getFormat() const noexcept { return format; }
    /** What the file says besides its samples; only while it is not set aside. */
    const FileMetadata& getMetadata() const noexcept { return *metadata; }
    /** Set when the header claims more samples than the file holds: the length is what it
        holds. */
    bool isCutShort() const noexcept { return cutShort; }

    /** Whether its samples are finer than single precision holds (32-bit whole numbers,
        64-bit floating point), so that they must be processed in double precision to come
        back unchanged. */
    bool needsDoublePrecision() const noexcept;

    /** Reads the next `count` samples of every channel into `into` from sample 0. Returns how
        many there were (fewer at the end), or -1 with the reason in `error`. */
    int read (juce::AudioBuffer<double>& into, int count, juce::String& error);

private:
    InputFile() = default;

    struct Handle;
    std::unique_ptr<Handle> handle;
    juce::File path;
    struct Identity
    {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, modifiedNs = 0;
    } identity; // which file the check opened, and its size and time of change then
    static Identity identityOf (int fd);
    juce::int64 framesChecked = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0;
    bool lengthKnown = true;
    SoundFileFormat format;
    std::unique_ptr<FileMetadata> metadata; // null while set aside
    bool cutShort = false;
    std::vector<double> interleaved;
};
} // namespace KLV::Render
