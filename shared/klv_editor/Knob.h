#pragma once

#include "ControlKeys.h"
#include "Filmstrip.h"
#include "LeftButtonOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KLV
{
/** A rotary control drawn from a filmstrip of photographed knob positions. It is a framework
    slider, so the attachment the editor binds it with brings the parameter's range, value,
    default and text, and its drags become change gestures. */
class Knob : public LeftButtonOnly<juce::Slider>, public AnswersKeys
{
public:
    /** The image is looked up by resource name in the product's resources; the knob takes the
        bounds and draws every frame into them. */
    Knob (const juce::String& imageName, int numFrames, juce::Rectangle<int> bounds);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** In the linear knob mode a drag follows the pointer over the drag distance, or five
        times that with Shift held; pressing or releasing Shift mid-drag carries on from where
        the knob is. The circular mode follows the pointer's angle as the framework does. */
    void mouseDrag (const juce::MouseEvent&) override;
    /** The wheel as the framework turns it, a fifth as far with Shift held. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    double snapValue (double attemptedValue, DragMode) override;

    /** The arrows turn the knob a step of 1 % of its range (0.2 % with Shift), Page Up and
        Page Down 10 %, Home and End to either end. */
    bool answerKey (const juce::KeyPress&) override;
    /** The framework's own arrow keys are not the knob's: its keys come through `answerKey`. */
    bool keyPressed (const juce::KeyPress&) override { return false; }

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

    /** How much slower a knob turns with Shift held, dragged or wheeled. */
    static constexpr double fineRatio = 0.2;

    // An optional text drawn centred over the frame.
    juce::String caption;
    juce::Font captionFont { juce::FontOptions {} };
    juce::Colour captionColour;
    juce::Point<int> captionOffset;

private:
    /** Where the current stretch of a linear drag began: the pointer, the knob's place in its
        range, and whether Shift was held. A new stretch begins whenever Shift changes. */
    struct DragAnchor
    {
        juce::Point<float> position;
        double proportion = 0.0;
        bool fine = false;
    };
    void anchorDragAt (juce::Point<float> position, bool fine);

    juce::Rectangle<int> area;
    DragAnchor anchor;
    // The pointer at the drag's last event: Shift changes between events, so a new stretch
    // starts from there, and the movement since counts at the new rate.
    juce::Point<float> lastDragPosition;
    Filmstrip filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace KLV
