#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** The small plate that shows a control's value ("GAIN 6.70") while the hand is on it: light
    bold text in the maker's typeface, as large as the panel's own lettering, on a black plate
    with a thin light rim. It sits in a row of its own (the black bottom bar), below the
    control where that is free, never over what else the row holds, and it takes no mouse
    events. Hidden, it draws nothing, so the resting panel is unchanged. */
class ValueReadout : public juce::Component
{
public:
    static constexpr int height = 25;
    static constexpr int hideDelayMilliseconds = 700;

    ValueReadout();
    ~ValueReadout() override;

    /** Shows the text in `row`, as near below the control (in the parent's coordinates) as
        the row's free stretches allow, off every rectangle in `keepClear`, and cancels a
        pending hide. */
    void show (const juce::String& text, juce::Rectangle<int> control, juce::Rectangle<int> row,
               const juce::Array<juce::Rectangle<int>>& keepClear);
    /** Hides the plate after a short moment, unless it is shown again first. */
    void hideSoon();
    void hideNow();

    const juce::String& getText() const noexcept { return text; }

    /** Where a plate of this width goes for a control: vertically centred in the row, in the
        free stretch of the row (what `keepClear` leaves, with a small gap) wide enough for
        it whose place is nearest the control's centre; the widest stretch when none is wide
        enough. */
    static juce::Rectangle<int> placeFor (int width, juce::Rectangle<int> control, juce::Rectangle<int> row,
                                          const juce::Array<juce::Rectangle<int>>& keepClear);

    void paint (juce::Graphics&) override;

private:
    juce::String text;
    const juce::Font font;
    juce::TimedCallback hideTimer { [this] { hideNow(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueReadout)
};
} // namespace KLV
