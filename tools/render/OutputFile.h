#pragma once

#include "FileMetadata.h"
#include "PendingFile.h"
#include "Quantiser.h"
#include "SoundFileFormat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

namespace KLV::Render
{
/** An audio file being written through libsndfile (normally a render's temporary file).
    Whole-number encodings are scaled, dithered and rounded here (Quantiser.h), so that a
    sample read from a file of the same depth is written back as the same number; others go
    to libsndfile as they are. Every write is checked, and `finish` checks the completed file
    against what was written before anything may replace a user's file with it. */
class OutputFile
{
public:
    ~OutputFile();

    /** The audio of `file`, written into its temporary file through the descriptor it was
        made with, or null with the reason in `error`. */
    static std::unique_ptr<OutputFile> create (PendingFile& file, SoundFileFormat format, int numChannels,
                                               int sampleRate, const EncodingSettings& settings, juce::String& error);

    /** Stores the metadata the format can hold (before the first sample); returns what it
        could not hold. */
    juce::StringArray setMetadata (const FileMetadata& metadata, const juce::String& codingLine);

    /** Appends `count` samples of every channel from `start`, and leaves there the samples as
        the file holds them (rounded to whole numbers, with dither and stopping at full scale,
        when the file holds those), so that what is measured after is what was written.
        Fails with the system's reason. */
    juce::Result write (double* const* channels, int start, int count);

    /** Completes the header, puts everything on the disk and reads the file back: it must
        hold the format, rate, channels and number of samples written, up to its last one. */
    juce::Result finish();

    /** The check `finish` makes, again after the finished file was changed in place. */
    juce::Result verify() const;

    juce::int64 getSamplesWritten() const noexcept { return written; }

    /** Why the last write failed, or nothing. */
    const juce::String& getWriteError() const noexcept { return writeError; }

private:
    OutputFile() = default;

    struct Handle;
    std::unique_ptr<Handle> handle;
    juce::File path;
    SF_INFO info {};
    bool wavWhenItFits = false;
    std::optional<Quantiser> quantiser;
    std::vector<int> wholeNumbers;
    std::vector<double> interleaved;
    juce::int64 written = 0;
    juce::String writeError;
};
} // namespace KLV::Render
