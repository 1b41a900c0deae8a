#pragma once

#include "GainReductionHistory.h"
#include "LevelEnvelope.h"
#include "LoudnessMeter.h"

namespace KLV::Render
{
/** Everything a render observed: the levels and the loudness going in and coming out (as
    the output file holds it, after its rounding), and the gain reduction block by block, each
    in memory that does not grow with the file. */
struct RenderTrace
{
    double sampleRate = 0.0;
    LevelEnvelope input, output;
    // The processor's largest output before the file's rounding: above 1, a whole-number
    // file clips it to full scale.
    float processorPeak = 0.0f;
    LoudnessMeter inputLoudness, outputLoudness;
    GainReductionHistory gainReduction;

    double maximumGainReductionDecibels() const { return gainReduction.maximumDecibels(); }
    double averageGainReductionDecibels() const { return gainReduction.averageDecibels(); }
};
} // namespace KLV::Render
