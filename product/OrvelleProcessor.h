#pragma once

#include "BaseProcessor.h"
#include "OrvelleParameters.h"
#include "dsp/OrvelleDsp.h"

#include <memory>

namespace KLV
{
/** The product: the leveling amplifier engine with its parameters and factory programs. */
class OrvelleProcessor final : public BaseProcessor
{
public:
    // Parameter indices, shared with the engine, the editor and the presets.
    enum ParameterIndex
    {
        power = powerParameter,
        gain = gainParameter,
        peakReduction = peakReductionParameter,
        mode = modeParameter,
        vuLevel = vuLevelParameter
    };

    OrvelleProcessor();
    ~OrvelleProcessor() override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    void createParameters() override;
    void createPresets() override;

private:
    std::unique_ptr<OrvelleDsp> engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelleProcessor)
};
} // namespace KLV
