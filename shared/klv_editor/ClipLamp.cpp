/*
 * Draws a round clip lamp and switches it on or off from polled meter values. showLevel changes
 * the stored state and repaints only when the value crosses full scale, and paint reads that
 * state.
 */
#include "ClipLamp.h"

namespace KLV
{
ClipLamp::ClipLamp()
{
    // Only the lamp's round face is drawn; the panel shows around it.
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

ClipLamp::~ClipLamp() = default;

bool ClipLamp::showLevel (double meterValue)
{
    const bool shouldBeLit = meterValue >= 1.0;
    // Returning early when nothing changed keeps each poll from repainting a lamp whose state
    // held.
    if (shouldBeLit == lit)
        return false;

    lit = shouldBeLit;
    repaint();
    return true;
}

void ClipLamp::paint (juce::Graphics& g)
{
    const auto face = getLocalBounds().toFloat().reduced (1.0f);
    const auto diameter = juce::jmin (face.getWidth(), face.getHeight());
    // The largest circle centred in the face: a 20 by 12 lamp leaves an 18 by 10 face and a
    // 10-pixel circle.
    const auto lamp = face.withSizeKeepingCentre (diameter, diameter);

    g.setColour (lit ? juce::Colour (0xffff2a1a) : juce::Colour (0xff3a0c08));
    g.fillEllipse (lamp);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (lamp, 1.0f);
}
} // namespace KLV
