/*
 * Paints a filmstrip knob from its value and replaces the framework's linear rotary drag with its
 * own. A press anchors the pointer and the knob's proportion, and each drag event measures from
 * that anchor, starting a new anchor from the previous event whenever Shift flips. Right-button
 * presses reach only the two callbacks, and keys come through answerKey.
 */
#include "Knob.h"

#include "EditorResources.h"

namespace KLV
{
Knob::Knob (const juce::String& imageName, int numFrames, juce::Rectangle<int> bounds)
    : LeftButtonOnly (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      area (bounds),
      filmstrip (productImage (imageName.toRawUTF8()), numFrames)
{
    // Only the value shows, so hovering needs no repaint.
    setRepaintsOnMouseActivity (false);
    setBounds (area);
}

Knob::~Knob() = default;

int Knob::getFrameIndex() const noexcept
{
    return frameForValue (filmstrip.getFramesPerColumn(), getMinimum(), getMaximum(), getValue());
}

void Knob::paint (juce::Graphics& g)
{
    // Draws at the origin at the size given at construction, not at the current bounds.
    const auto bounds = juce::Rectangle<int> (area.getWidth(), area.getHeight()).toFloat();
    filmstrip.draw (g, column, getFrameIndex(), bounds);

    if (caption.isNotEmpty())
    {
        g.setFont (captionFont);
        g.setColour (captionColour);
        g.drawText (caption, bounds.withPosition (captionOffset.toFloat()), juce::Justification::centred, false);
    }
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // The callback runs before the base class drops the right-button press.
    if (e.mods.isRightButtonDown() && onRightButtonDown != nullptr)
        onRightButtonDown();
    LeftButtonOnly::mouseDown (e);
    // After the framework's press, which may have set the default (Alt-click).
    anchorDragAt (e.position, e.mods.isShiftDown());
    lastDragPosition = e.position;
}

void Knob::anchorDragAt (juce::Point<float> position, bool fine)
{
    anchor = { position, valueToProportionOfLength (getValue()), fine };
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    // Circular mode, the right button and a disabled knob take the base path, which ignores
    // right-button drags.
    if (e.mods.isRightButtonDown() || getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag || ! isEnabled())
    {
        LeftButtonOnly::mouseDrag (e);
        return;
    }

    const bool fine = e.mods.isShiftDown();
    if (fine != anchor.fine)
        anchorDragAt (lastDragPosition, fine);
    lastDragPosition = e.position;

    // Right and up raise the knob, left and down lower it.
    const double moved = (e.position.x - anchor.position.x) + (anchor.position.y - e.position.y);
    const double distance = getMouseDragSensitivity() / (fine ? fineRatio : 1.0);
    const double proportion = juce::jlimit (0.0, 1.0, anchor.proportion + moved / distance);

    // The framework's drag is bypassed here, so snapping is applied explicitly.
    setValue (snapValue (proportionOfLengthToValue (proportion), absoluteDrag), juce::sendNotificationSync);
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! e.mods.isShiftDown())
    {
        LeftButtonOnly::mouseWheelMove (e, wheel);
        return;
    }

    auto slower = wheel;
    slower.deltaX = (float) (wheel.deltaX * fineRatio);
    slower.deltaY = (float) (wheel.deltaY * fineRatio);
    LeftButtonOnly::mouseWheelMove (e, slower);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightButtonUp != nullptr)
        onRightButtonUp();
    LeftButtonOnly::mouseUp (e);
}

bool Knob::answerKey (const juce::KeyPress& key)
{
    const double now = valueToProportionOfLength (getValue());
    const double step = key.getModifiers().isShiftDown() ? ControlKeys::fineStep : ControlKeys::normalStep;

    double next = 0.0;
    if (const int direction = ControlKeys::arrowDirection (key); direction != 0)
        next = now + direction * step;
    else if (key.isKeyCode (juce::KeyPress::pageUpKey))
        next = now + ControlKeys::coarseStep;
    else if (key.isKeyCode (juce::KeyPress::pageDownKey))
        next = now - ControlKeys::coarseStep;
    else if (key.isKeyCode (juce::KeyPress::homeKey))
        next = 0.0;
    else if (key.isKeyCode (juce::KeyPress::endKey))
        next = 1.0;
    else
        return false;

    // Page Up from 0.95 gives 1.05, which is clamped to 1 before it becomes a value.
    ControlKeys::setAsOneEdit (*this, proportionOfLengthToValue (juce::jlimit (0.0, 1.0, next)));
    return true;
}

double Knob::snapValue (double attemptedValue, DragMode)
{
    if (snapEnabled == 0)
        return attemptedValue;

    // With thresholds 0.3 and 0.7 and values 0 and 0.5, a proposed 0.6 snaps to 0.5 and 0.8 to 1;
    // a threshold with no matching value gives 0.
    for (int i = 0; i < snapThresholds.size(); ++i)
        if (snapThresholds.getUnchecked (i) >= attemptedValue)
            return i < snapValues.size() ? snapValues.getUnchecked (i) : 0.0;

    return 1.0;
}
} // namespace KLV
