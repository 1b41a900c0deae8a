#pragma once

#include "RenderTrace.h"

namespace KLV::Render
{
/** What a render did, in numbers a user reads: levels in dBFS (minus infinity for
    silence), loudness in LUFS, LU and dBTP, gain reduction in dB as the host saw it block by
    block, and speed. The note holds what the user should be warned of; it is not part of
    the text summary, which carries results only. */
struct RenderSummary
{
    juce::String input, output;
    juce::String settings;
    juce::String note;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 lengthInSamples = 0;
    int bitsPerSample = 0;
    double inputPeakDb = 0.0, inputRmsDb = 0.0;
    double outputPeakDb = 0.0, outputRmsDb = 0.0;
    LoudnessFigures inputLoudness, outputLoudness;
    double maximumGainReductionDb = 0.0, averageGainReductionDb = 0.0;
    double seconds = 0.0; // wall-clock time of the whole render, files included

    double durationSeconds() const { return sampleRate > 0.0 ? (double) lengthInSamples / sampleRate : 0.0; }
    double realTimeFactor() const { return seconds > 0.0 ? durationSeconds() / seconds : 0.0; }
};

/** Fills in the levels and the gain reduction from what the render observed. */
void summariseTrace (const RenderTrace& trace, RenderSummary& summary);

/** A few aligned lines for a person. */
juce::String summaryText (const RenderSummary& summary);

/** The same as a JSON object; levels of silence are null. */
juce::var summaryJson (const RenderSummary& summary);

/** The closing line of a batch: how much audio, how long, how fast. */
juce::String batchText (const std::vector<RenderSummary>& summaries, double seconds, int jobs);
juce::var batchJson (const std::vector<RenderSummary>& summaries, double seconds, int jobs);
} // namespace KLV::Render
