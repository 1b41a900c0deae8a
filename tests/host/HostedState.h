#pragma once

// A host that saves and restores the state of a built bundle, and the tools to damage that
// state: where the plug-in's own part sits in what each format's host saves, how the format's
// wrapper cuts it out, a seeded mutator and a reference reader that says whether the plug-in
// can accept a state at all.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvelle::host
{
struct FormatCase
{
    const char* name;
    const char* bundle;
    std::function<juce::AudioPluginFormat*()> create;

    /** The part of a host's saved state that the format hands the plug-in's wrapper. */
    std::function<juce::MemoryBlock (const juce::MemoryBlock& hostState)> payloadOf;
    /** The host's saved state with that part replaced. */
    std::function<juce::MemoryBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& payload)> withPayload;
    /** What the wrapper passes on to the plug-in for a payload, if anything. */
    std::function<std::optional<juce::MemoryBlock> (const juce::MemoryBlock& payload)> pluginStateOf;
};

extern const FormatCase formatCases[2];

void PrintTo (const FormatCase& format, std::ostream* os);

/** The VST3 wrapper ends its part with a private section, its size (8 bytes) and a marker. */
constexpr size_t privateDataMarkerSize = 15;
constexpr size_t privateDataTrailerSize = privateDataMarkerSize + sizeof (juce::uint64);
bool hasPrivateDataMarker (const juce::MemoryBlock& payload);
juce::MemoryBlock withPrivateDataSize (const juce::MemoryBlock& payload, juce::uint64 size);

/** Whether the plug-in's state reader can accept a state: its XML parses, has the state's root
    and every stored value is a finite decimal number. */
bool pluginAccepts (const juce::MemoryBlock& pluginState);

/** One to three random damages; for a payload with the private-data marker, half the time also
    a corrupted size word in front of the marker. */
juce::MemoryBlock mutate (const juce::MemoryBlock& payload, std::mt19937& random);

std::string toHex (const juce::MemoryBlock& block);

/** The plug-in's own settings, normalised, in the order it creates them, and how many choices
    each offers (0: a continuous value from 0 to 1). */
extern const char* const settingNames[5];
extern const int settingChoices[5];

/** For each setting, the values that loading `pluginState` may leave it at: its earlier value,
    or what the state's XML gives it, read with JUCE's XML parser on its own (not the plug-in's
    reader): the value of each child naming it, or its default when no child names it. */
std::vector<std::vector<float>> settingsAStateMayGive (const juce::MemoryBlock& pluginState,
                                                       const std::vector<float>& earlier,
                                                       const std::vector<float>& defaults);
/** Whether each setting holds one of the values allowed for it; the first that does not, else -1. */
int firstSettingNotAllowed (const std::vector<float>& actual, const std::vector<std::vector<float>>& allowed);
bool settingsMatch (const std::vector<float>& actual, const std::vector<float>& expected);
void expectSettings (const std::vector<float>& actual, const std::vector<float>& expected);

/** A prepared instance of a built bundle on the message thread, as a DAW holds it. */
class StateHost
{
public:
    explicit StateHost (const FormatCase& format);

    bool isLoaded() const noexcept { return plugin != nullptr; }
    const juce::String& error() const noexcept { return loadError; }

    void applySettings (const std::vector<float>& values);
    std::vector<float> settings() const;
    std::vector<float> defaultSettings() const;

    juce::MemoryBlock saveState();
    void load (const juce::MemoryBlock& state);
    /** Loads a state and keeps the host running until the settings show it (or 2 s passed). */
    bool loadAndSettleTo (const juce::MemoryBlock& state, const std::vector<float>& expected);

    /** A few audio callbacks and message-loop turns: long enough for a loaded state to show. */
    void settle();
    /** Settles until the settings have stayed the same for a while: a value that arrives late,
        on a busy machine, is seen before they are read. */
    void settleUntilStable();

    juce::MemoryBlock payloadOf (const juce::MemoryBlock& state) const { return format.payloadOf (state); }
    juce::MemoryBlock withPayload (const juce::MemoryBlock& state, const juce::MemoryBlock& payload) const
    {
        return format.withPayload (state, payload);
    }

private:
    bool settleUntilSettingsAre (const std::vector<float>& expected);
    juce::AudioProcessorParameter* parameter (const juce::String& name) const;

    const FormatCase& format;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String loadError;
};
} // namespace orvelle::host
