#pragma once

#include "FileMetadata.h"
#include "LoudnessMeter.h"

namespace KLV::Render
{
/** Completes the metadata of a finished output from its input's, once its samples are
    written and measured: the tags its format's own chunks could not hold go in through
    TagLib, the loudness tags are restated from `measured` (LoudnessTags.h), a broadcast
    extension's loudness fields are filled in and a WAVE file's cue points get their labels
    back. What the format cannot hold is named in `notes`. Fails when the file cannot be
    rewritten; the file is on the disk when it succeeds. */
juce::Result completeMetadata (const juce::File& file, SoundFileFormat format, const FileMetadata& input,
                               const LoudnessFigures& measured, juce::StringArray& notes);
} // namespace KLV::Render
