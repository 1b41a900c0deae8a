#pragma once

#include "BaseProcessor.h"
#include "RenderOptions.h"

namespace KLV::Render
{
/** The controls read and checked before anything is rendered: the saved state's bytes and
    the program's number. Every file of a batch starts from these same settings. */
struct ResolvedControls
{
    juce::MemoryBlock state; // empty when no state was given
    int program = -1;        // -1 when no program was given
    std::optional<double> gain, peakReduction;
    std::optional<bool> limit, powerOn;
};

/** Finds a program by its name (any case) or its number, and gives its number and name. */
juce::Result findProgram (const juce::String& nameOrNumber, int& program, juce::String& name);

/** Reads a saved state from a file and checks that the processor would take it. The file
    may also hold the text the panel's "Save Preset..." writes; it is turned into a state. */
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& state);

/** Sets the controls as a host would: restores the state or applies the program, then
    moves the knobs and switches that were given. Called before the processor is prepared,
    so that the render starts at these settings. */
void applyControls (BaseProcessor& processor, const ResolvedControls& controls);

/** The state a host would save after the controls were set: what a render used, for
    loading into a host again. */
juce::MemoryBlock stateFor (const ResolvedControls& controls);

/** Lays the buses out for the file's channels and prepares the processor in the chosen
    precision and block size. */
juce::Result prepareForFile (juce::AudioProcessor& processor, int numChannels, double sampleRate,
                             const ProcessingSettings& settings);

/** The settings as the panel shows them, e.g. "GAIN 4.50  PEAK REDUCTION 5.20  COMP  POWER ON". */
juce::String describeControls (BaseProcessor& processor);
} // namespace KLV::Render
