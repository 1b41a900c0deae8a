#pragma once

#include "GainReductionHistory.h"
#include "LevelEnvelope.h"
#include "LoudnessMeter.h"

namespace KLV::Render
{
/** Everything a render observed: the levels and the loudness going in and coming out, and
    the gain reduction block by block, each in memory that does not grow with the file. */
struct RenderTrace
{
    double sampleRate = 0.0;
    LevelEnvelope input, output;
    LoudnessMeter inputLoudness, outputLoudness;
    GainReductionHistory gainReduction;

    double maximumGainReductionDecibels() const { return gainReduction.maximumDecibels(); }
    double averageGainReductionDecibels() const { return gainReduction.averageDecibels(); }
};
} // namespace KLV::Render
