/*
 * Builds an editor with the product's six controls, each given its parameter ID as its component
 * ID and tied to the processor's parameter state through an attachment. The menu reads the
 * controls through the MenuOwner getters as three lists of base-class pointers. Tests also reach
 * into knobs, toggles and switches directly to add or inspect controls. The attachments keep each
 * control and its parameter in step.
 */
#pragma once

#include "MenuOwner.h"
#include "OrvelleProcessor.h"

#include <memory>

namespace KLV::Testing
{
/** What the settings menu sees of the product's editor: the product's controls in their
    registration order (GAIN and PEAK REDUCTION knobs, the power lamp and switch, the mode
    switch, the meter source switch), each carrying its parameter ID and bound to it. */
class StandInEditor final : public juce::Component, public MenuOwner
{
public:
    // The call order fixes the order of each list, and so the order of the exported lines. Power
    // is bound twice, once for the lamp and once for the switch.
    explicit StandInEditor (OrvelleProcessor& p) : processor (p)
    {
        addKnob (OrvelleProcessor::gain);
        addKnob (OrvelleProcessor::peakReduction);
        addToggle (OrvelleProcessor::power);
        addToggle (OrvelleProcessor::power);
        addToggle (OrvelleProcessor::mode);
        addSwitch (OrvelleProcessor::vuLevel);
    }

    ~StandInEditor() override
    {
        // Attachments go before the controls they observe.
        sliderAttachments.clear();
        buttonAttachments.clear();
    }

    BaseProcessor& getMenuProcessor() override { return processor; }
    juce::Component& getMenuComponent() override { return *this; }
    // Builds fresh arrays of pointers on each call. The editor keeps ownership, so the pointers
    // hold only while it lives.
    juce::Array<juce::Slider*> getMenuKnobs() override { return asArray<juce::Slider> (knobs); }
    juce::Array<juce::Button*> getMenuToggles() override { return asArray<juce::Button> (toggles); }
    juce::Array<juce::Slider*> getMenuSwitches() override { return asArray<juce::Slider> (switches); }
    void showAbout() override { ++aboutShown; }

    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::OwnedArray<juce::Slider> switches;
    int aboutShown = 0;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Control must derive from Base; each pointer is converted as it is added.
    template <typename Base, typename Control>
    static juce::Array<Base*> asArray (const juce::OwnedArray<Control>& controls)
    {
        juce::Array<Base*> result;
        for (auto* control : controls)
            result.add (control);
        return result;
    }

    // The component ID is the name the export writes for a control. The returned ID then selects
    // the parameter for the attachment.
    const juce::String& bind (juce::Component& control, int index)
    {
        const auto& id = processor.getParameterId (index);
        control.setComponentID (id);
        addAndMakeVisible (control);
        return id;
    }

    void addKnob (int index)
    {
        // RotaryHorizontalVerticalDrag is the style the settings tests expect for the default
        // linear knob mode, so a fresh editor already matches it.
        auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
        sliderAttachments.add (new SliderAttachment (processor.parameterState, bind (*knob, index), *knob));
    }

    void addToggle (int index)
    {
        auto* toggle = toggles.add (new juce::ToggleButton());
        buttonAttachments.add (new ButtonAttachment (processor.parameterState, bind (*toggle, index), *toggle));
    }

    void addSwitch (int index)
    {
        auto* multiSwitch = switches.add (new juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox));
        sliderAttachments.add (new SliderAttachment (processor.parameterState, bind (*multiSwitch, index), *multiSwitch));
    }

    OrvelleProcessor& processor;
    juce::OwnedArray<SliderAttachment> sliderAttachments;
    juce::OwnedArray<ButtonAttachment> buttonAttachments;
};
} // namespace KLV::Testing
