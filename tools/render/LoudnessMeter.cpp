/*
 * Wraps a libebur128 state to give integrated loudness, true peak, the loudest momentary and
 * short-term readings, a short-term trace and a loudness range fed at each trace point. reset must
 * succeed before add does anything. add cuts blocks at trace points so readings fall at fixed
 * sample positions, addFrames interleaves the channels and zeroes non-finite samples for the
 * library, and getFigures reads the results.
 */
#include "LoudnessMeter.h"

#include "Decibels.h"

#include <ebur128.h>

#include <cmath>

namespace KLV::Render
{
namespace
{
    // The loudness range is measured here, from short-term readings ten times a second: the
    // library's own takes one a second and misses level changes between them.
    constexpr int modes = EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK;
    constexpr int shortTermSteps = 30; // of traceStepSeconds: a 3 s window
    constexpr int maximumChannels = 2;

    double finiteOrMinusInfinity (double lufs)
    {
        return std::isfinite (lufs) ? lufs : -std::numeric_limits<double>::infinity();
    }
} // namespace

// Owns the library state so it is destroyed once; copying is deleted, and the meter's defaulted
// moves carry it by its unique_ptr.
struct LoudnessMeter::Measurement
{
    explicit Measurement (ebur128_state* s) : state (s) {}
    ~Measurement() { ebur128_destroy (&state); }
    Measurement (const Measurement&) = delete;
    Measurement& operator= (const Measurement&) = delete;

    ebur128_state* state;
};

LoudnessMeter::LoudnessMeter() = default;
LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter (LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator= (LoudnessMeter&&) noexcept = default;

bool LoudnessMeter::reset (int numChannels, double sampleRate)
{
    // Cleared before the checks, so a failed reset leaves a meter that ignores add and reports the
    // default figures.
    state.reset();
    shortTerm.clear();
    range.clear();
    maxMomentary = maxShortTerm = -std::numeric_limits<double>::infinity();
    channelCount = 0;
    // The negated comparison also rejects a NaN rate.
    if (numChannels < 1 || numChannels > maximumChannels || ! (sampleRate >= 1.0) || sampleRate > 2822400.0)
        return false;

    auto* measurement = ebur128_init ((unsigned int) numChannels, (unsigned long) std::lround (sampleRate), modes);
    if (measurement == nullptr)
        return false;
    state = std::make_unique<Measurement> (measurement);
    channelCount = numChannels;
    // At 48000 Hz a step is 4800 samples, and the first whole 3 s window ends after 144000.
    traceStep = juce::jmax ((juce::int64) 1, (juce::int64) std::llround (sampleRate * traceStepSeconds));
    untilNextPoint = traceStep;
    untilWholeWindow = traceStep * shortTermSteps;
    return true;
}

void LoudnessMeter::add (const float* const* channels, int numChannels, int start, int count)
{
    if (state == nullptr || numChannels != channelCount)
        return;

    // Fed in pieces that end on the trace's points, so every point reads the same moment
    // whatever the block size.
    while (count > 0)
    {
        // Never past the next trace point: at 48 kHz, starting on a step boundary, a 10,000-sample
        // block is fed as 4800, 4800 and 400.
        const int piece = (int) juce::jmin ((juce::int64) count, untilNextPoint);
        addFrames (channels, start, piece);
        start += piece;
        count -= piece;
        untilNextPoint -= piece;
        untilWholeWindow = juce::jmax ((juce::int64) 0, untilWholeWindow - piece);
        if (untilNextPoint == 0)
        {
            double lufs = 0.0, momentary = 0.0;
            ebur128_loudness_shortterm (state->state, &lufs);
            ebur128_loudness_momentary (state->state, &momentary);
            // A non-finite reading becomes minus infinity, which LoudnessRange's absolute gate
            // keeps out.
            lufs = finiteOrMinusInfinity (lufs);
            shortTerm.push_back ((float) lufs);
            maxShortTerm = juce::jmax (maxShortTerm, lufs);
            maxMomentary = juce::jmax (maxMomentary, finiteOrMinusInfinity (momentary));
            // A window reaching back before the start would count silence that isn't there.
            if (untilWholeWindow == 0)
                range.add (lufs);
            untilNextPoint = traceStep;
        }
    }
}

void LoudnessMeter::addFrames (const float* const* channels, int start, int count)
{
    // The same vector is reused on every call, so its storage is not allocated again for pieces no
    // larger than before.
    interleaved.resize ((size_t) (count * channelCount));
    for (int c = 0; c < channelCount; ++c)
        for (int i = 0; i < count; ++i)
        {
            const float x = channels[c][start + i];
            // NaN and infinity become 0, matching LevelEnvelope and the processor.
            interleaved[(size_t) (i * channelCount + c)] = std::isfinite (x) ? x : 0.0f;
        }
    ebur128_add_frames_float (state->state, interleaved.data(), (size_t) count);
}

LoudnessFigures LoudnessMeter::getFigures() const
{
    LoudnessFigures figures;
    if (state == nullptr)
        return figures;

    double value = 0.0;
    // Left at minus infinity when the library reports failure.
    if (ebur128_loudness_global (state->state, &value) == EBUR128_SUCCESS)
        figures.integratedLufs = finiteOrMinusInfinity (value);
    figures.rangeLu = range.getRangeLu();
    figures.maxMomentaryLufs = maxMomentary;
    figures.maxShortTermLufs = maxShortTerm;

    double truePeak = 0.0;
    // The largest over all channels, starting from 0 when no channel reports a peak.
    for (int c = 0; c < channelCount; ++c)
        if (ebur128_true_peak (state->state, (unsigned int) c, &value) == EBUR128_SUCCESS)
            truePeak = juce::jmax (truePeak, value);
    figures.truePeakDbtp = toDecibels (truePeak);
    return figures;
}
} // namespace KLV::Render
