#pragma once

#include "LevelEnvelope.h"
#include "LoudnessMeter.h"

#include <vector>

namespace KLV::Render
{
/** What the host sees of the processor at the start of one block. */
struct GainReductionReading
{
    double timeSeconds = 0.0; // on the output file's time line
    float hostReading = 0.0f; // the "Gain Reduction" host meter, 0 at rest
    float needle = 0.0f;      // the VU needle's position, 0 to 1
};

/** The host reading falls linearly with the attenuator's gain (0 at rest, 0.5 at half the
    resting gain), so the gain reduction in decibels is that of 1 minus the reading. A
    reading of 1 (no gain left) is shown as 120 dB. */
double gainReductionDecibels (float hostReading);

/** Everything a render observed: the levels and the loudness going in and coming out, and
    the gain reduction block by block. */
struct RenderTrace
{
    double sampleRate = 0.0;
    LevelEnvelope input, output;
    LoudnessMeter inputLoudness, outputLoudness;
    std::vector<GainReductionReading> readings;

    double maximumGainReductionDecibels() const;
    double averageGainReductionDecibels() const;
};
} // namespace KLV::Render
