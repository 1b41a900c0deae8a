#include "BaseProcessor.h"

#include "ParameterText.h"
#include "StateBlob.h"

namespace KLV
{
namespace
{
    const juce::Identifier stateType { "OK" };
    constexpr float parameterThreshold = 0.0001f;

    void setAsCompleteEdit (juce::RangedAudioParameter& parameter, float normalisedValue)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedValue);
        parameter.endChangeGesture();
    }

    bool sampleRatesMatch (double a, double b)
    {
        return juce::approximatelyEqual (a, b);
    }

    bool isUsableSampleRate (double sampleRate)
    {
        return std::isfinite (sampleRate) && sampleRate > 0.0;
    }
} // namespace

BaseProcessor::BaseProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr)
{
    // A VST3 host keeps the program as one of its parameters. Reopening a project, it sets that
    // parameter to the program it last loaded before it hands back the saved state (Ardour
    // does); loading it would announce the program's values, and the host would play them
    // back over the restored settings once audio starts. Yet a host creating an instance with
    // a preset the user chose sets the program the same way, with no state after it. So a
    // VST3 instance holds a program set before its first block: the restore drops it, and
    // without one the first block loads it.
    holdingPrograms = wrapperType == wrapperType_VST3;
}

BaseProcessor::~BaseProcessor() = default;

const juce::String BaseProcessor::getName() const
{
    return JucePlugin_Name;
}

void BaseProcessor::initialise()
{
    createParameters();
    parameterState.state = juce::ValueTree (stateType);
    createPresets();
}

//==============================================================================
void BaseProcessor::registerParameter (int index, const juce::String& name, float defaultValue)
{
    rawParameterValues[(size_t) index] = parameterState.getRawParameterValue (name);
    lastParameterValues[(size_t) index] = defaultValue;
    parameterIds[(size_t) index] = name;
    ++numParameters;
}

void BaseProcessor::createFloatParameter (int index, const juce::String& name, float minimum, float maximum,
                                          float defaultValue, const juce::String& unitLabel)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([=] (float v, int) { return scaledValueToText (v, minimum, maximum, unitLabel); })
                          .withValueFromStringFunction ([=] (const juce::String& text) { return textToScaledValue (text, minimum, maximum); });

    parameterState.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), defaultValue, attributes));
    registerParameter (index, name, defaultValue);
}

void BaseProcessor::createChoicesParameter (int index, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    parameterState.createAndAddParameter (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { name, 1 }, name, choices, defaultIndex));
    registerParameter (index, name, (float) defaultIndex);
}

void BaseProcessor::createHostMeterParameter (const juce::String& name)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    auto* meter = parameterState.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { name, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, attributes));

    hostMeterIds[(size_t) numHostMeters] = name;
    hostMeters[(size_t) numHostMeters] = meter;
    ++numHostMeters;
}

void BaseProcessor::addPreset (const juce::String& name, std::initializer_list<float> values)
{
    auto& preset = presets[(size_t) numPresets];
    preset.index = numPresets;
    preset.name = name;
    preset.numValues = 0;
    for (auto v : values)
        preset.values[(size_t) preset.numValues++] = v;
    ++numPresets;
}

juce::RangedAudioParameter* BaseProcessor::findParameter (const juce::String& id) const
{
    return parameterState.getParameter (id);
}

void BaseProcessor::setParameterValue (int index, float normalisedValue)
{
    if (auto* parameter = findParameter (parameterIds[(size_t) index]))
        setAsCompleteEdit (*parameter, normalisedValue);
}

bool BaseProcessor::passChangedParameters()
{
    bool passed = false;
    for (int i = 0; i < numParameters; ++i)
    {
        const float raw = rawParameterValues[(size_t) i]->load (std::memory_order_relaxed);
        auto& last = lastParameterValues[(size_t) i];

        if (std::abs (raw - last) >= parameterThreshold || forceParameterUpdate)
        {
            last = raw;
            dsp->parameterChanged (i, raw);
            parameterChanged (i, raw);
            passed = true;
        }
    }
    forceParameterUpdate = false;
    return passed;
}

void BaseProcessor::updateParameters()
{
    passChangedParameters();

    // A meter has no gesture: nobody touches it, and a gesture every block would tell hosts
    // that someone did, twice as often as the reading itself crosses threads.
    for (int s = 0; s < numHostMeters; ++s)
        hostMeters[(size_t) s]->setValueNotifyingHost ((float) dsp->getHostMeterValue (s));
}

//==============================================================================
bool BaseProcessor::setUpDiffers (double sampleRate, int samplesPerBlock, int numInputs, int numOutputs) const
{
    return ! sampleRatesMatch (sampleRate, preparedSampleRate.load())
        || samplesPerBlock != preparedBlockSize.load()
        || numInputs != preparedNumInputs.load()
        || numOutputs != preparedNumOutputs.load();
}

void BaseProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A rate of 0, below 0 or not a number prepares nothing: the engine keeps what it has and
    // audio passes through until a usable preparation arrives.
    if (! isUsableSampleRate (sampleRate))
    {
        preparedForProcessing = false;
        return;
    }

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const bool neverPrepared = juce::exactlyEqual (preparedSampleRate.load(), 0.0);

    if (! neverPrepared && setUpDiffers (sampleRate, maximumExpectedSamplesPerBlock, numInputs, numOutputs))
        forceParameterUpdate = true;

    // This is the one place that decides whether the set-up changed. A rate within rounding
    // of the stored one is no change: the stored rate stays and the engine is given it again,
    // so the engine, which takes any other rate as a change, agrees with us.
    if (neverPrepared || ! sampleRatesMatch (sampleRate, preparedSampleRate.load()))
        preparedSampleRate = sampleRate;
    preparedBlockSize = maximumExpectedSamplesPerBlock;
    preparedNumInputs = numInputs;
    preparedNumOutputs = numOutputs;

    dsp->prepareToPlay (preparedSampleRate.load(), maximumExpectedSamplesPerBlock, numInputs, numOutputs);

    // A host sets the controls (or restores a project) and then prepares: playback must start
    // at those settings, not glide to them from the engine's own defaults. The engine gets
    // the controls as they stand now, and preparing it again for the same set-up keeps them
    // and starts every smoothed value there.
    if (passChangedParameters())
        dsp->prepareToPlay (preparedSampleRate.load(), maximumExpectedSamplesPerBlock, numInputs, numOutputs);
    setLatencySamples (dsp->getLatencySamples());
    preparedForProcessing = true;
    processedSincePrepare = false;
}

template <typename Sample>
bool BaseProcessor::coversPreparedChannels (const juce::AudioBuffer<Sample>& buffer) const noexcept
{
    // The engine works on the channels it was prepared for; a buffer with fewer would be a
    // host fault, and is left as it is rather than read past its end.
    return buffer.getNumChannels() >= juce::jmin (preparedNumInputs.load (std::memory_order_relaxed),
                                                  preparedNumOutputs.load (std::memory_order_relaxed));
}

template <typename Sample>
void BaseProcessor::process (juce::AudioBuffer<Sample>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (! preparedForProcessing)
    {
        processBypassed (buffer);
        return;
    }

    if (endProgramGuards())
        startAtNewSettings = true;

    // Taken before the parameter pass: the restore wrote the values before it set the flag,
    // so the pass below sees them all. A restore while audio runs (an undo, a host's preset)
    // glides in as any other change does, without a click; only one before the first block
    // after a preparation starts there, as if the instance had always sat at it.
    const bool firstSincePrepare = ! processedSincePrepare.exchange (true, std::memory_order_relaxed);
    const bool startAtSettings = startAtNewSettings.exchange (false) && firstSincePrepare;
    updateParameters();
    if (startAtSettings)
        dsp->startAtTargets();

    if (! coversPreparedChannels (buffer))
        return;

    auto* channels = buffer.getArrayOfWritePointers();
    if constexpr (std::is_same_v<Sample, float>)
        dsp->processFloat (buffer.getNumSamples(), channels, channels);
    else
        dsp->processDouble (buffer.getNumSamples(), channels, channels);
}

template <typename Sample>
void BaseProcessor::processBypassed (juce::AudioBuffer<Sample>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    // A host that reopens a project with the plug-in bypassed calls only this: its block
    // ends the restore as a processed one does, so a program the user then picks is obeyed.
    if (endProgramGuards())
        startAtNewSettings = true;

    if (getLatencySamples() == 0)
    {
        const int firstExtra = getMainBusNumInputChannels();
        const int lastExtra = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
        for (int c = firstExtra; c < lastExtra; ++c)
            buffer.clear (c, 0, buffer.getNumSamples());
        return;
    }

    if (! coversPreparedChannels (buffer))
        return;

    auto* channels = buffer.getArrayOfWritePointers();
    if constexpr (std::is_same_v<Sample, float>)
        dsp->processBypassedFloat (buffer.getNumSamples(), channels, channels);
    else
        dsp->processBypassedDouble (buffer.getNumSamples(), channels, channels);
}

void BaseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer); }
void BaseProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { process (buffer); }
void BaseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { processBypassed (buffer); }
void BaseProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { processBypassed (buffer); }

bool BaseProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();
    return ! input.isDisabled() && ! output.isDisabled()
        && input.size() <= 2 && output.size() <= 2
        && input == output;
}

juce::AudioProcessorEditor* BaseProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
int BaseProcessor::getCurrentProgram()
{
    const int held = heldProgram.load();
    return held >= 0 ? held : currentPreset.load();
}

void BaseProcessor::setCurrentProgram (int index)
{
    if (ignoreNextProgramChange.exchange (false))
        return;
    if (holdingPrograms.load() && numPresets > 0)
    {
        heldProgram = limitedProgram (index);
        if (holdingPrograms.load())
            return;
        // The first block ended the hold between the check and the store, and may have taken
        // the held program before this one was stored: whoever takes it back loads it, once.
        if (const int late = heldProgram.exchange (-1); late >= 0)
            loadProgram (late);
        return;
    }
    // A program held earlier and not yet taken by the first block is older than this one.
    heldProgram = -1;
    loadProgram (index);
}

void BaseProcessor::loadProgramChosenByUser (int index)
{
    ignoreNextProgramChange = false;
    heldProgram = -1;

    // Every parameter the program sets is held in one gesture, so the host records the whole
    // program change as a single edit.
    juce::Array<juce::RangedAudioParameter*> changed;
    for (int k = 0; k < getNumRegularParameters(); ++k)
        if (auto* parameter = findParameter (parameterIds[(size_t) k]))
            changed.add (parameter);

    for (auto* parameter : changed)
        parameter->beginChangeGesture();
    loadProgram (index);
    for (auto* parameter : changed)
        parameter->endChangeGesture();

    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

bool BaseProcessor::endProgramGuards()
{
    ignoreNextProgramChange.store (false, std::memory_order_relaxed);
    if (! holdingPrograms.load (std::memory_order_relaxed))
        return false;

    // Cleared before the held program is taken: a program the host sets from here on loads
    // at once, and one it set just before is still taken here.
    holdingPrograms = false;
    const int held = heldProgram.exchange (-1);
    if (held < 0)
        return false;
    loadProgram (held);
    return true;
}

int BaseProcessor::limitedProgram (int index) const noexcept
{
    return index >= numPresets ? numPresets - 1 : juce::jmax (index, 0);
}

void BaseProcessor::loadProgram (int index)
{
    if (numPresets == 0)
        return;

    const int limited = limitedProgram (index);
    currentPreset = limited;
    settingsRestored = false;
    const auto& preset = presets[(size_t) limited];

    for (int k = 0; k < preset.numValues; ++k)
        if (auto* parameter = findParameter (parameterIds[(size_t) k]))
            parameter->setValueNotifyingHost (preset.values[(size_t) k]);
}

const juce::String BaseProcessor::getProgramName (int index)
{
    if (numPresets == 0)
        return {};
    return presets[(size_t) limitedProgram (index)].name;
}

//==============================================================================
juce::StringArray BaseProcessor::getAllParameterIds() const
{
    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (withId->paramID);
    return ids;
}

void BaseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Every parameter's live value goes into its child, also where the tree has not caught up
    // with it yet (a child that a restore appended, say).
    auto state = parameterState.copyState();
    for (const auto& id : getAllParameterIds())
    {
        auto child = state.getChildWithProperty ("id", id);
        if (child.isValid())
            child.setProperty ("value", (double) parameterState.getRawParameterValue (id)->load(), nullptr);
    }
    writeStateBlob (state, destData);
}

void BaseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto ids = getAllParameterIds();
    auto restored = readStateBlob (data, sizeInBytes, stateType, ids);
    if (! restored.isValid())
        return;

    // A parameter the saved text lacks takes its default, not the value it has now: its
    // child is appended here, before the tree is installed, holding that default. They are
    // appended in the order of their IDs, as a fresh instance lists them.
    ids.sort (false);
    for (const auto& id : ids)
    {
        if (! restored.getChildWithProperty ("id", id).isValid())
        {
            auto* parameter = findParameter (id);
            const double defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
            restored.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", defaultValue } }), nullptr);
        }
    }

    // Some hosts send a program change of their own after restoring a project, before they
    // play; it would throw away what was just restored. A preset the user picks in a host
    // reaches us as a program change without a restored state, and is obeyed. A program held
    // from before the restore was the host's too. It is dropped before the state goes in, so
    // a first block running meanwhile cannot load it over the restored settings.
    heldProgram = -1;
    ignoreNextProgramChange = true;

    parameterState.replaceState (restored);

    startAtNewSettings = true;
    settingsRestored = true;
}
} // namespace KLV
