/*
 * Draws a lever with a few set positions by turning the slider's value into one filmstrip frame,
 * counted in reverse when inverted. Key presses reach it through answerKey and go in as single
 * edits, clamped to the range.
 */
#include "ThreeWaySwitch.h"

#include "EditorResources.h"

namespace KLV
{
ThreeWaySwitch::ThreeWaySwitch (const juce::String& imageName, juce::Rectangle<int> bounds, int positions,
                                bool invertedFrames)
    : LeftButtonOnly (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      inverted (invertedFrames),
      numPositions (juce::jmax (2, positions)),
      filmstrip (productImage (imageName.toRawUTF8()), numPositions)
{
    // Unbound, the positions are evenly spaced from 0 to 1; a parameter's range replaces this.
    setRange (0.0, 1.0, 1.0 / (numPositions - 1));
    // Only a change of value repaints it; hovering and pressing do not.
    setRepaintsOnMouseActivity (false);
    setBounds (bounds);
}

ThreeWaySwitch::~ThreeWaySwitch() = default;

int ThreeWaySwitch::getFrameIndex() const noexcept
{
    const int index = frameForValue (numPositions, getMinimum(), getMaximum(), getValue());
    // With 3 positions and inverted set, index 0 shows frame 2 and index 2 shows frame 0.
    return inverted ? numPositions - 1 - index : index;
}

void ThreeWaySwitch::paint (juce::Graphics& g)
{
    filmstrip.draw (g, 0, getFrameIndex(), getLocalBounds().toFloat());
}

bool ThreeWaySwitch::answerKey (const juce::KeyPress& key)
{
    // Without an interval the range is split evenly, so a range of 0 to 2 with 3 positions steps
    // by 1.
    const double step = getInterval() > 0.0 ? getInterval() : (getMaximum() - getMinimum()) / (numPositions - 1);
    const double now = getValue();
    double next = now;

    // Return wraps round: on a range of 0 to 1 with step 0.5, from 1.0 the next value 1.5 lies
    // beyond 1.25, so it goes back to 0.
    if (const int direction = ControlKeys::arrowDirection (key); direction != 0)
        next = now + direction * step;
    else if (key.isKeyCode (juce::KeyPress::pageUpKey) || key.isKeyCode (juce::KeyPress::endKey))
        next = getMaximum();
    else if (key.isKeyCode (juce::KeyPress::pageDownKey) || key.isKeyCode (juce::KeyPress::homeKey))
        next = getMinimum();
    else if (ControlKeys::isPressKey (key))
        next = now + step > getMaximum() + step * 0.5 ? getMinimum() : now + step;
    else
        return false;

    // The clamp keeps an arrow pressed at either end at that end.
    ControlKeys::setAsOneEdit (*this, juce::jlimit (getMinimum(), getMaximum(), next));
    return true;
}
} // namespace KLV
