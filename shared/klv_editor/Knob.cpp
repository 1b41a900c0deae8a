#include "Knob.h"

#include "EditorResources.h"

namespace KLV
{
Knob::Knob (const juce::String& imageName, int numFrames, juce::Rectangle<int> bounds)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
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
    if (e.mods.isRightButtonDown() && onRightButtonDown != nullptr)
        onRightButtonDown();
    juce::Slider::mouseDown (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightButtonUp != nullptr)
        onRightButtonUp();
    juce::Slider::mouseUp (e);
}

double Knob::snapValue (double attemptedValue, DragMode)
{
    if (snapEnabled == 0)
        return attemptedValue;

    for (int i = 0; i < snapThresholds.size(); ++i)
        if (snapThresholds.getUnchecked (i) >= attemptedValue)
            return i < snapValues.size() ? snapValues.getUnchecked (i) : 0.0;

    return 1.0;
}
} // namespace KLV
