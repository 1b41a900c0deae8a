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
    setRepaintsOnMouseActivity (false);
    setBounds (bounds);
}

ThreeWaySwitch::~ThreeWaySwitch() = default;

int ThreeWaySwitch::getFrameIndex() const noexcept
{
    const int index = frameForValue (numPositions, getMinimum(), getMaximum(), getValue());
    return inverted ? numPositions - 1 - index : index;
}

void ThreeWaySwitch::paint (juce::Graphics& g)
{
    filmstrip.draw (g, 0, getFrameIndex(), getLocalBounds().toFloat());
}
} // namespace KLV
