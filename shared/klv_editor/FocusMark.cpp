/*
 * Keeps an outline that ignores the mouse and stays hidden until surround() places it a few pixels
 * wider than a control on each side and raises it above its siblings.
 */
#include "FocusMark.h"

namespace KLV
{
namespace
{
    constexpr int margin = 3;
    const juce::Colour markColour { 0xd0ffc45a };
} // namespace

FocusMark::FocusMark()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

FocusMark::~FocusMark() = default;

void FocusMark::surround (const juce::Component& control)
{
    const auto* parent = getParentComponent();
    // Converts into the parent's space, so a control nested deeper still lines up.
    const auto area = parent != nullptr ? parent->getLocalArea (&control, control.getLocalBounds()) : control.getBounds();
    setBounds (area.expanded (margin));
    setVisible (true);
    toFront (false);
}

void FocusMark::paint (juce::Graphics& g)
{
    g.setColour (markColour);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 2.0f);
}
} // namespace KLV
