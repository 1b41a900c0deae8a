#include "ValueReadout.h"

#include "BarLook.h"

namespace KLV
{
namespace
{
    constexpr int gapToControl = 2;
    constexpr int sidePadding = 8;
    const juce::Colour plateColour { 0xf0080808 };
    const juce::Colour rimColour { 0xffbdbdb5 };
    const juce::Colour textColour { 0xfff2f0e6 };
} // namespace

ValueReadout::ValueReadout() : font (makerFont (14.0f))
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

ValueReadout::~ValueReadout() = default;

juce::Rectangle<int> ValueReadout::placeFor (int width, juce::Rectangle<int> control, juce::Rectangle<int> area,
                                             const juce::Array<juce::Rectangle<int>>& keepClear)
{
    auto plate = juce::Rectangle<int> (width, height).withCentre (control.getCentre()).withY (control.getBottom() + gapToControl);
    if (plate.getBottom() > area.getBottom())
        plate.setY (control.getY() - gapToControl - height);

    for (const auto& clear : keepClear)
        if (plate.intersects (clear))
            plate.setX (plate.getCentreX() < clear.getCentreX() ? clear.getX() - width - gapToControl
                                                                : clear.getRight() + gapToControl);

    return plate.constrainedWithin (area);
}

void ValueReadout::show (const juce::String& newText, juce::Rectangle<int> control, juce::Rectangle<int> area,
                         const juce::Array<juce::Rectangle<int>>& keepClear)
{
    hideTimer.stopTimer();
    const int width = (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, newText)) + 2 * sidePadding;
    const auto bounds = placeFor (width, control, area, keepClear);

    if (newText != text || bounds != getBounds())
    {
        text = newText;
        setBounds (bounds);
        repaint();
    }
    setVisible (true);
    toFront (false);
}

void ValueReadout::hideSoon()
{
    if (isVisible())
        hideTimer.startTimer (hideDelayMilliseconds);
}

void ValueReadout::hideNow()
{
    hideTimer.stopTimer();
    setVisible (false);
}

void ValueReadout::paint (juce::Graphics& g)
{
    const auto plate = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (plateColour);
    g.fillRoundedRectangle (plate, 3.0f);
    g.setColour (rimColour);
    g.drawRoundedRectangle (plate, 3.0f, 1.0f);
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace KLV
