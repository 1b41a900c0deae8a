/*
 * Builds the Orvelle product on the shared processor base. It owns the engine and publishes it
 * through the base's dsp pointer before initialise() runs, and it supplies the editor, the
 * parameter list and the factory presets.
 */
#include "OrvelleProcessor.h"

#if ! ORVELLE_WITHOUT_EDITOR
    #include "OrvelleEditor.h"
#endif

namespace KLV
{
OrvelleProcessor::OrvelleProcessor()
{
    engine = std::make_unique<OrvelleDsp> (*this);
    // dsp is a plain pointer into the engine that this class owns through engine.
    dsp = engine.get();
    initialise();
}

OrvelleProcessor::~OrvelleProcessor()
{
    // The engine member is destroyed after this body and before the base destructor, so clearing
    // dsp here means the base never holds a pointer to a freed engine.
    dsp = nullptr;
}

#if ORVELLE_WITHOUT_EDITOR
// The build for programs that never show the panel (orvelle-render): no editor, so none of the
// panel's code, images and fonts come along.
bool OrvelleProcessor::hasEditor() const
{
    return false;
}

juce::AudioProcessorEditor* OrvelleProcessor::createEditor()
{
    return nullptr;
}
#else
bool OrvelleProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* OrvelleProcessor::createEditor()
{
    return new OrvelleEditor (*this);
}
#endif

void OrvelleProcessor::createParameters()
{
    createHostMeterParameter ("Gain Reduction");
    createChoicesParameter (power, "Power", { "Off", "On" }, 1);
    createFloatParameter (gain, "Gain", 0.0f, 10.0f, 0.235f, "");
    createFloatParameter (peakReduction, "PeakRedc", 0.0f, 10.0f, 0.0f, "");
    createChoicesParameter (mode, "Mode", { "Compress", "Limit" }, 0);
    createChoicesParameter (vuLevel, "VULevel", { "Output", "GainRed", "Input" }, 1);
}

void OrvelleProcessor::createPresets()
{
    // Power, Gain, PeakRedc, Mode, VULevel as normalised values.
    addPreset ("Default", { 1.0f, 0.235f, 0.0f, 0.0f, 0.5f });
    addPreset ("Bassdrum", { 1.0f, 0.45f, 0.52f, 0.0f, 0.5f });
    addPreset ("Snare", { 1.0f, 0.57f, 0.49f, 0.0f, 0.5f });
    addPreset ("Toms", { 1.0f, 0.6f, 0.6f, 0.0f, 0.5f });
    // With three VULevel choices, 0.5 normalised is choice 1, GainRed. Mode 1.0, as in Voice and
    // Squished, selects Limit.
    addPreset ("Voice", { 1.0f, 0.67f, 0.65f, 1.0f, 0.5f });
    addPreset ("GentleCompression", { 1.0f, 0.27f, 0.1f, 0.0f, 0.5f });
    addPreset ("Squished", { 1.0f, 0.88f, 1.0f, 1.0f, 0.5f });
}
} // namespace KLV

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KLV::OrvelleProcessor();
}
