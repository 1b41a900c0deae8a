#pragma once

#include "SoundFileFormat.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace KLV::Render
{
/** The controls a render sets on the processor before it starts: a saved state or a
    program first, then any knob or switch given on the command line. Knobs are on the
    panel's 0 to 10 scale. */
struct ControlSettings
{
    juce::String stateFile;
    juce::String program;
    std::optional<double> gain, peakReduction;
    std::optional<bool> limit, powerOn;
};

/** How the audio runs through the processor. */
struct ProcessingSettings
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int minimumBlockSize = 1;
    static constexpr int maximumBlockSize = 65536;

    int blockSize = defaultBlockSize;
    bool doublePrecision = false;
    bool compensateLatency = true;
    // Loudness measured on a thread of its own: for a single file on a machine with a core
    // to spare. A batch keeps each file on one thread, so that files spread over the cores.
    bool loudnessOnOwnThread = false;
};

/** Everything the command line asked for. */
struct Options
{
    juce::StringArray inputs;
    juce::String output;
    juce::String outputFolder;
    ControlSettings controls;
    ProcessingSettings processing;
    EncodingSettings encoding;
    juce::String gainReductionCsv;
    juce::String plot;
    bool quiet = false;
    bool json = false;
    int jobs = 0; // 0: one per core
    bool keepGoing = false;
    bool force = false; // replace outputs the user may not write
    juce::String saveState; // where to write the state the render used; empty: nowhere
    bool help = false;
    bool version = false;

    bool isBatch() const { return outputFolder.isNotEmpty(); }
};

struct ParsedOptions
{
    Options options;
    juce::String error; // empty when the command line made sense
};

/** Reads the arguments after the program name. Every value is checked here, so a render
    never starts with a value it cannot use. */
ParsedOptions parseOptions (const juce::StringArray& arguments);

/** The text of --help. */
juce::String usageText();

/** The text of --version: this program's and the audio library's. */
juce::String versionText();
} // namespace KLV::Render
