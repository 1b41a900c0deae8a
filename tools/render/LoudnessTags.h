#pragma once

#include "FileTags.h"
#include "LoudnessMeter.h"

namespace KLV::Render
{
/** Tags that describe the loudness of the audio (REPLAYGAIN_*, R128_*, MP3GAIN_*, iTunNORM)
    are wrong for a render's output. Those of the track are written again from the output's
    measured loudness; the rest (the album's, which one file cannot measure, and any the
    measurement cannot give) are taken out and named in the returned note. */
juce::String restateLoudnessTags (TagFields& fields, const LoudnessFigures& output);
} // namespace KLV::Render
