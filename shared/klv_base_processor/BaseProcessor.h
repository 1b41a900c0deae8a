#pragma once

#include "BaseDsp.h"
#include "Preset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace KLV
{
/** What every product of the maker shares: the parameter tables and their value-tree state,
    the parameter pass that feeds the engine, factory programs, the saved state, bus layouts
    and the processing and bypass entry points. The product supplies the engine, its
    parameters and its presets. */
class BaseProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxParameters = 64;
    static constexpr int maxHostMeters = 64;
    static constexpr int maxPresets = 32;

    BaseProcessor();
    ~BaseProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return numPresets; }
    /** The program loaded last, or the one a VST3 host set that the first block will load. */
    int getCurrentProgram() override;
    /** A program change from the host. One that arrives after a saved state was restored and
        before the next block is taken for a host's stray change and ignored. In a VST3 instance
        a program set before the first block is held, and that block loads it unless a saved
        state was restored after it. */
    void setCurrentProgram (int index) override;
    /** A program the user picked (in the panel, say): always loaded, as one edit (every
        parameter held in one gesture), and the host is told the program changed. */
    void loadProgramChosenByUser (int index);
    /** True from a restored state until the next program is loaded: the settings then came
        from the state, which holds no program, so the current program says nothing of them. */
    bool areSettingsRestored() const noexcept { return settingsRestored.load(); }
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The product creates its parameter set here. */
    virtual void createParameters() = 0;
    /** Called after a changed value has been passed to the engine. */
    virtual void parameterChanged (int, float) {}
    /** Fills the preset table. */
    virtual void createPresets() {}
    /** Sets a regular parameter as one complete host-visible edit. */
    virtual void setParameterValue (int index, float normalisedValue);

    BaseDsp* getDsp() const noexcept { return dsp; }
    int getNumRegularParameters() const noexcept { return numParameters; }
    const juce::String& getParameterId (int index) const { return parameterIds[(size_t) index]; }
    const Preset& getPreset (int index) const { return presets[(size_t) index]; }
    /** The ID of every parameter the host sees, host meters included. */
    juce::StringArray getAllParameterIds() const;

    juce::AudioProcessorValueTreeState parameterState;

    // The set-up of the last prepareToPlay (0 Hz: never prepared), readable from any thread.
    std::atomic<double> preparedSampleRate { 0.0 };
    std::atomic<int> preparedBlockSize { 0 };
    std::atomic<int> preparedNumInputs { 0 };
    std::atomic<int> preparedNumOutputs { 0 };

protected:
    /** Runs the rest of the construction once the product has set `dsp`: the parameters,
        the value tree of type "OK" and the presets. */
    void initialise();

    void createFloatParameter (int index, const juce::String& name, float minimum, float maximum,
                               float defaultValue, const juce::String& unitLabel);
    void createChoicesParameter (int index, const juce::String& name, const juce::StringArray& choices, int defaultIndex);
    void createHostMeterParameter (const juce::String& name);
    void addPreset (const juce::String& name, std::initializer_list<float> values);

    /** The parameter pass: changed values to the engine, then the host meters from it. */
    void updateParameters();
    /** Passes every value that moved (all of them after a set-up change) to the engine;
        true when one was passed. */
    bool passChangedParameters();

    BaseDsp* dsp = nullptr;

private:
    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer);
    template <typename Sample>
    void processBypassed (juce::AudioBuffer<Sample>& buffer);
    template <typename Sample>
    bool coversPreparedChannels (const juce::AudioBuffer<Sample>& buffer) const noexcept;
    void registerParameter (int index, const juce::String& name, float defaultValue);
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;
    bool setUpDiffers (double sampleRate, int samplesPerBlock, int numInputs, int numOutputs) const;
    void loadProgram (int index);
    int limitedProgram (int index) const noexcept;
    /** What every block does first, processed or bypassed: ends the guards and loads a held
        program. True when it loaded one. */
    bool endProgramGuards();

    // Set when a saved state is restored; cleared by the next program change (which it
    // swallows) or the next block, processed or bypassed. Read and written by the host's
    // program calls, the state restore and the audio thread.
    std::atomic<bool> ignoreNextProgramChange { false };
    // A VST3 instance until its first block: program changes are held rather than loaded.
    std::atomic<bool> holdingPrograms { false };
    // The program held for the first block, or -1. A restore drops it.
    std::atomic<int> heldProgram { -1 };
    // Set when a saved state is restored (or a held program loaded): the next processed block
    // starts every smoothed value at the settings instead of gliding there from the earlier
    // ones, as long as no block has been processed since the last preparation.
    std::atomic<bool> startAtNewSettings { false };
    // Written by the audio thread, cleared by a preparation: once audio has run, new
    // settings glide in rather than jump.
    std::atomic<bool> processedSincePrepare { false };
    bool forceParameterUpdate = false;
    // False until a prepareToPlay with a usable sample rate, and after one without: the
    // engine is then not prepared for what the host will send, so audio passes through.
    bool preparedForProcessing = false;
    std::array<juce::String, maxHostMeters> hostMeterIds;
    std::array<juce::RangedAudioParameter*, maxHostMeters> hostMeters {};
    int numHostMeters = 0;
    std::array<std::atomic<float>*, maxParameters> rawParameterValues {};
    std::array<float, maxParameters> lastParameterValues {};
    int numParameters = 0;
    std::array<Preset, maxPresets> presets;
    int numPresets = 0;
    // Written by program changes on the host's thread, read by the panel's timer.
    std::atomic<int> currentPreset { 0 };
    std::atomic<bool> settingsRestored { false };
    std::array<juce::String, maxParameters> parameterIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseProcessor)
};
} // namespace KLV
