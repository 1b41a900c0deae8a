#pragma once

#include "Meter.h"

namespace KLV
{
/** A needle over the meter face of the panel image: a line from a pivot below the component,
    with a shadow offset down and to the left. Only the two lines are drawn; the face around
    them is the panel behind. Value 0 swings the needle fully left, 1 fully right. */
class NeedleMeter : public Meter
{
public:
    NeedleMeter();
    ~NeedleMeter() override;

    void paint (juce::Graphics&) override;

    /** The pivot and the tip of the needle for the shown value, in the component's units. */
    juce::Line<float> getNeedle() const noexcept;

    juce::Colour needleColour { juce::Colours::black };
    juce::Colour shadowColour { juce::Colour::fromRGBA (119, 122, 125, 195) };
    float angleRange = 112.5f; // degrees of swing from value 0 to value 1
    float needleLength = 110.0f;
    juce::Point<float> pivotOffset { 0.5f, 27.5f }; // from the middle of the bottom edge

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleMeter)
};
} // namespace KLV
