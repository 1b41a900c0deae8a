#pragma once

#include "Filmstrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KLV
{
/** A rotary control drawn from a filmstrip of photographed knob positions. It is a framework
    slider, so the attachment the editor binds it with brings the parameter's range, value,
    default and text, and its drags become change gestures. */
class Knob : public juce::Slider
{
public:
    /** The image is looked up by resource name in the product's resources; the knob takes the
        bounds and draws every frame into them. */
    Knob (const juce::String& imageName, int numFrames, juce::Rectangle<int> bounds);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    double snapValue (double attemptedValue, DragMode) override;

    /** The frame that the current value shows. */
    int getFrameIndex() const noexcept;

    std::function<void()> onRightButtonDown;
    std::function<void()> onRightButtonUp;

    // Snapping: a proposed value is replaced by the entry of snapValues at the first threshold
    // at or above it, or by 1 above the last threshold.
    int snapEnabled = 0;
    juce::Array<double> snapValues;
    juce::Array<double> snapThresholds;

    int column = 0;

    // An optional text drawn centred over the frame.
    juce::String caption;
    juce::Font captionFont { juce::FontOptions {} };
    juce::Colour captionColour;
    juce::Point<int> captionOffset;

private:
    juce::Rectangle<int> area;
    Filmstrip filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace KLV
