#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** What is damaged in a WAV or AIFF file's list of chunks, or nothing: a chunk other than the
    samples that claims more bytes than the file holds after it (inside a "LIST" chunk too).
    The framework's readers set aside and walk whatever such a chunk claims; a 420-byte file
    whose "smpl" chunk claimed 1.2 GB kept one busy for minutes. A samples chunk cut short is
    a recording that stopped early, which the reader's length limit handles; files of other
    kinds are left to their readers. */
juce::String findOversizedChunk (const juce::File& file);
} // namespace KLV::Render
