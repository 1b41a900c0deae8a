/*
 * Shows a control's value as bold text on a dark, rimmed plate, set on a given row near the
 * control and clear of the rectangles listed. show measures the text, picks the place, cancels any
 * pending hide and brings the plate to the front. hideSoon starts the hide timer only while the
 * plate is visible, and hideNow hides it at once. The plate takes no clicks, so the mouse reaches
 * the controls beneath it.
 */
#include "ValueReadout.h"

#include "BarLook.h"
#include "EditorResources.h"

#include <optional>

namespace KLV
{
namespace
{
    constexpr int gapToNeighbours = 4;
    constexpr int sidePadding = 8;
    // As tall as the panel's largest engraved lettering (GAIN, PEAK REDUCTION) at every size.
    constexpr float textHeight = 22.0f;
    const juce::Colour plateColour { 0xf0080808 };
    const juce::Colour rimColour { 0xffbdbdb5 };
    const juce::Colour textColour { 0xfff2f0e6 };

    // Uses the bold typeface from the shared resources when it exists; otherwise the maker font is
    // emboldened.
    juce::Font boldMakerFont (float height)
    {
        if (const auto bold = commonTypeface ("font_bold_otf"))
            return juce::Font (juce::FontOptions (bold).withHeight (height));
        return makerFont (height).boldened();
    }

    /** The stretches of the row's width that no rectangle to keep clear covers, each narrowed
        by the gap to its neighbours. */
    juce::Array<juce::Range<int>> freeStretches (juce::Rectangle<int> row, const juce::Array<juce::Rectangle<int>>& keepClear)
    {
        // Starts from the whole row, and each rectangle that overlaps the row cuts out its span
        // widened by the gap: a row from 0 to 400 with a rectangle from 100 to 150 leaves 0 to 96
        // and 154 to 400.
        juce::Array<juce::Range<int>> free { row.getHorizontalRange() };
        for (const auto& clear : keepClear)
        {
            // A rectangle entirely above or below the row blocks nothing.
            if (! clear.getVerticalRange().intersects (row.getVerticalRange()))
                continue;
            const auto taken = clear.getHorizontalRange().expanded (gapToNeighbours);
            juce::Array<juce::Range<int>> left;
            for (const auto& stretch : free)
            {
                if (stretch.getStart() < taken.getStart())
                    left.add (stretch.withEnd (juce::jmin (stretch.getEnd(), taken.getStart())));
                if (stretch.getEnd() > taken.getEnd())
                    left.add (stretch.withStart (juce::jmax (stretch.getStart(), taken.getEnd())));
            }
            free = left;
        }
        return free;
    }
} // namespace

ValueReadout::ValueReadout() : font (boldMakerFont (textHeight))
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

ValueReadout::~ValueReadout() = default;

juce::Rectangle<int> ValueReadout::placeFor (int width, juce::Rectangle<int> control, juce::Rectangle<int> row,
                                             const juce::Array<juce::Rectangle<int>>& keepClear)
{
    // The plate is no taller than the row and is centred in it vertically.
    const int plateHeight = juce::jmin (height, row.getHeight());
    const int y = row.getY() + (row.getHeight() - plateHeight) / 2;
    // The ideal spot centres the plate over the control.
    const int wantedX = control.getCentreX() - width / 2;

    std::optional<juce::Range<int>> best;
    juce::Range<int> widest;
    for (const auto& stretch : freeStretches (row, keepClear))
    {
        // The widest stretch is remembered in case no stretch fits the whole plate.
        if (stretch.getLength() > widest.getLength())
            widest = stretch;
        if (stretch.getLength() < width)
            continue;
        // The plate is slid inside the stretch as near the ideal spot as it fits: in 154 to 400
        // with width 80 and an ideal x of 120, it lands at 154.
        const int x = juce::jlimit (stretch.getStart(), stretch.getEnd() - width, wantedX);
        // The stretch nearest the ideal spot wins, and a tie keeps the earlier one.
        if (! best.has_value() || std::abs (x - wantedX) < std::abs (best->getStart() - wantedX))
            best = juce::Range<int> (x, x + width);
    }

    // When nothing fits, the plate starts at the widest stretch and is cut to its length; with no
    // free stretch at all it has zero width at x 0.
    const auto across = best.value_or (juce::Range<int>::withStartAndLength (widest.getStart(), juce::jmin (width, widest.getLength())));
    return { across.getStart(), y, across.getLength(), plateHeight };
}

void ValueReadout::show (const juce::String& newText, juce::Rectangle<int> control, juce::Rectangle<int> row,
                         const juce::Array<juce::Rectangle<int>>& keepClear)
{
    hideTimer.stopTimer();
    // The text width is rounded up and padded on both sides: 61.3 becomes 62 + 16 = 78.
    const int width = (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, newText)) + 2 * sidePadding;
    const auto bounds = placeFor (width, control, row, keepClear);

    // Repaints only when the text or the place has changed.
    if (newText != text || bounds != getBounds())
    {
        text = newText;
        setBounds (bounds);
        repaint();
    }
    setVisible (true);
    // Brings it above its siblings without taking keyboard focus.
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
    // Shrinking by half a pixel keeps the one-pixel rim inside the bounds.
    const auto plate = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (plateColour);
    g.fillRoundedRectangle (plate, 3.0f);
    g.setColour (rimColour);
    g.drawRoundedRectangle (plate, 3.0f, 1.0f);
    g.setColour (textColour);
    g.setFont (font);
    // Text too wide for the plate is not shortened with an ellipsis.
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace KLV
