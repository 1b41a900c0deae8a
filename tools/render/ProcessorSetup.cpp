/*
 * Turns the user's control choices into processor settings. `findProgram` resolves a program by
 * number or name. `readStateFile` loads a saved state or preset text and checks it against a fresh
 * OrvelleProcessor. `applyControls` restores the state, loads the program, then sets the
 * individual knobs and switches, so each later step overrides the earlier ones. `stateFor`
 * captures the result as a state blob, `prepareForFile` lays out the buses and prepares for
 * playback, and `describeControls` reports the current settings. Several functions build a
 * throwaway OrvelleProcessor only to reach its programs, parameters or state format.
 */
#include "ProcessorSetup.h"

#include "OrvelleProcessor.h"
#include "PresetText.h"
#include "Quoted.h"
#include "StateBlob.h"

namespace KLV::Render
{
namespace
{
    // No saved state comes anywhere near this; a larger file is something else.
    constexpr juce::int64 largestStateFile = 16 * 1024 * 1024;
    // User knob values are divided by this before becoming the parameter's raw value, so a gain of
    // 4.5 becomes 0.45.
    constexpr double knobScale = 10.0;

    // All-digit text is a number, anything else a name. With 8 programs, "7" passes, while "8" and
    // "0007" fail, the last for having more than three digits. Names are compared in any case, the
    // first match wins, and all the names gathered go into the error message.
    juce::Result findProgramIn (juce::AudioProcessor& processor, const juce::String& text, int& program)
    {
        const int count = processor.getNumPrograms();
        if (text.isNotEmpty() && text.containsOnly ("0123456789"))
        {
            program = text.getIntValue();
            if (text.length() > 3 || program >= count)
                return juce::Result::fail ("--program numbers run from 0 to " + juce::String (count - 1) + " (got " + quoted (text) + ")");
            return juce::Result::ok();
        }

        juce::StringArray names;
        for (int i = 0; i < count; ++i)
        {
            names.add (processor.getProgramName (i));
            if (names[i].equalsIgnoreCase (text))
            {
                program = i;
                return juce::Result::ok();
            }
        }
        return juce::Result::fail ("unknown program " + quoted (text) + "; the programs are " + names.joinIntoString (", ")
                                   + " (or 0 to " + juce::String (count - 1) + ")");
    }

    // An unknown parameter ID is ignored without error. The raw value is mapped into 0 to 1 by the
    // parameter's own range.
    void setRawValue (BaseProcessor& processor, int index, double raw)
    {
        if (auto* parameter = processor.parameterState.getParameter (processor.getParameterId (index)))
            processor.setParameterValue (index, parameter->convertTo0to1 ((float) raw));
    }

    // A missing parameter reads as 0, which `describeControls` shows as a switch that is off.
    float rawValue (BaseProcessor& processor, int index)
    {
        const auto* value = processor.parameterState.getRawParameterValue (processor.getParameterId (index));
        return value != nullptr ? value->load() : 0.0f;
    }

    juce::String valueText (BaseProcessor& processor, int index)
    {
        const auto* parameter = processor.parameterState.getParameter (processor.getParameterId (index));
        return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
    }
} // namespace

juce::Result findProgram (const juce::String& nameOrNumber, int& program, juce::String& name)
{
    OrvelleProcessor processor;
    const auto result = findProgramIn (processor, nameOrNumber.trim(), program);
    if (result.wasOk())
        name = processor.getProgramName (program);
    return result;
}

juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& state)
{
    const auto name = quoted (file);
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read the state " + name + ": no such file");
    // The size is checked before loading, so a large unrelated file is never read into memory.
    if (file.getSize() > largestStateFile || ! file.loadFileAsData (state))
        return juce::Result::fail ("cannot read the state " + name);

    OrvelleProcessor processor;
    // Preset text is applied to the processor and replaced by the processor's own state bytes, so
    // callers always receive a state blob.
    if (PresetText::looksLikePresetText (state))
    {
        if (const auto applied = PresetText::apply (state.toString(), processor); applied.failed())
            return juce::Result::fail (name + " is a saved preset, but " + applied.getErrorMessage());
        state.reset();
        processor.getStateInformation (state);
        return juce::Result::ok();
    }
    // Checks the blob's type and parameter IDs against the processor. The bytes are returned
    // unchanged.
    if (! readStateBlob (state.getData(), (int) state.getSize(), processor.parameterState.state.getType(),
                        processor.getAllParameterIds()).isValid())
        return juce::Result::fail (name + " is not a saved Orvelle state");
    return juce::Result::ok();
}

void applyControls (BaseProcessor& processor, const ResolvedControls& controls)
{
    if (! controls.state.isEmpty())
        processor.setStateInformation (controls.state.getData(), (int) controls.state.getSize());

    // The user chose this program, as in the panel: it loads whatever came before it.
    if (controls.program >= 0)
        processor.loadProgramChosenByUser (controls.program);

    // Switches are given raw values of 1 or 0, and knobs their scaled values. They are set after
    // the state and program so that the values the user gave win.
    if (controls.powerOn)
        setRawValue (processor, powerParameter, *controls.powerOn ? 1.0 : 0.0);
    if (controls.gain)
        setRawValue (processor, gainParameter, *controls.gain / knobScale);
    if (controls.peakReduction)
        setRawValue (processor, peakReductionParameter, *controls.peakReduction / knobScale);
    if (controls.limit)
        setRawValue (processor, modeParameter, *controls.limit ? 1.0 : 0.0);
}

juce::MemoryBlock stateFor (const ResolvedControls& controls)
{
    // A fresh processor, so the state depends only on `controls`.
    OrvelleProcessor processor;
    applyControls (processor, controls);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

juce::Result prepareForFile (juce::AudioProcessor& processor, int numChannels, double sampleRate,
                             const ProcessingSettings& settings)
{
    // The same canonical set of `numChannels` channels is used for input and output. The call
    // fails if the processor rejects that count.
    const auto channels = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor does not take " + juce::String (numChannels) + " channels");

    processor.setProcessingPrecision (settings.doublePrecision ? juce::AudioProcessor::doublePrecision
                                                               : juce::AudioProcessor::singlePrecision);
    // Rate and block size are recorded before `prepareToPlay`, so the processor reports the same
    // values it was prepared with.
    processor.setRateAndBufferSizeDetails (sampleRate, settings.blockSize);
    processor.prepareToPlay (sampleRate, settings.blockSize);
    return juce::Result::ok();
}

juce::String describeControls (BaseProcessor& processor)
{
    // Switches count as on at a raw value of 0.5 or more.
    return "GAIN " + valueText (processor, gainParameter)
         + "  PEAK REDUCTION " + valueText (processor, peakReductionParameter)
         + (rawValue (processor, modeParameter) >= 0.5f ? "  LIMIT" : "  COMP")
         + (rawValue (processor, powerParameter) >= 0.5f ? "  POWER ON" : "  POWER OFF");
}
} // namespace KLV::Render
