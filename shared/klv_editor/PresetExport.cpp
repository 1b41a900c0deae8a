/*
 * Builds the preset export text from the editor's controls: the product header, then knob values,
 * then toggle and switch positions. Each position line also carries the choice parameter's entry
 * name when the control's component ID names one.
 */
#include "PresetExport.h"

#include "BaseProcessor.h"
#include "PresetText.h"
#include "ProductInfo.h"

namespace KLV
{
namespace
{
    /** The name of a choice parameter's entry, or empty text when the control's ID names no
        choice parameter or the index lies outside its list. */
    juce::String choiceName (const BaseProcessor& processor, const juce::Component& control, int index)
    {
        const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (
            processor.parameterState.getParameter (control.getComponentID()));

        // An ID naming no parameter, or a parameter that is not a choice, makes the cast null. An
        // index outside the list also gives empty text: position 3 of a three-entry list is past
        // its end.
        if (choice == nullptr || ! juce::isPositiveAndBelow (index, choice->choices.size()))
            return {};

        return choice->choices[index];
    }

    juce::String positionLine (const BaseProcessor& processor, const juce::Component& control, int position)
    {
        return PresetText::positionLine (control.getComponentID(), position, choiceName (processor, control, position));
    }
} // namespace

juce::String PresetExport::buildText (const BaseProcessor& processor, const juce::Array<juce::Slider*>& knobs,
                                      const juce::Array<juce::Button*>& toggles, const juce::Array<juce::Slider*>& switches)
{
    auto text = PresetText::headerLines (ProductInfo::productName());

    for (const auto* knob : knobs)
        text << PresetText::knobLine (knob->getComponentID(), knob->getValue());

    for (const auto* toggle : toggles)
        text << positionLine (processor, *toggle, toggle->getToggleState() ? 1 : 0);

    for (const auto* multiSwitch : switches)
        text << positionLine (processor, *multiSwitch, static_cast<int> (multiSwitch->getValue()));

    return text;
}
} // namespace KLV
