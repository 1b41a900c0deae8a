#pragma once

#include "OrvelleProcessor.h"

#include <functional>

namespace KLV::Manual
{
/** Settings on the panel's own scales: knobs 0 to 10, the COMP / LIMIT lever. */
struct PanelSettings
{
    double gain = 2.35;
    double peakReduction = 0.0;
    bool limit = false;
};

/** One mono processor, driven block by block as a host would, in double precision. */
class MeasurementRig
{
public:
    MeasurementRig (double sampleRate, int blockSize);

    /** Applies the settings and starts again from silence, as a freshly inserted plug-in. */
    void start (const PanelSettings& settings);

    /** Runs `numSamples` of the signal, calling `afterBlock` with the processed block and the
        time in seconds of the block's first sample. Returns the time reached. */
    double run (int numSamples, const std::function<double (double)>& signal,
                const std::function<void (const double* in, const double* out, int n, double time)>& afterBlock);

    /** The host's "Gain Reduction" reading turned into decibels (0 at rest, negative below). */
    double gainReductionDb() const;

    int latencySamples() const { return processor.getLatencySamples(); }
    double sampleRate() const { return rate; }

private:
    KLV::OrvelleProcessor processor;
    double rate;
    int block;
    double clock = 0.0;
    juce::AudioBuffer<double> buffer;
    juce::MidiBuffer midi;
};
} // namespace KLV::Manual
