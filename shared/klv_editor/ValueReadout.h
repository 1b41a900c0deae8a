#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** The small plate that shows a control's value ("GAIN 6.70") while the hand is on it: white
    text in the maker's typeface on a black plate with a thin light rim, like the panel's own
    lettering. It is placed beside the control, never over the areas it must keep clear (the
    meters), and it takes no mouse events. Hidden, it draws nothing, so the resting panel is
    unchanged. */
class ValueReadout : public juce::Component
{
public:
    static constexpr int height = 20;
    static constexpr int hideDelayMilliseconds = 700;

    ValueReadout();
    ~ValueReadout() override;

    /** Shows the text beside the control (in the parent's coordinates), inside `area` and off
        every rectangle in `keepClear`, and cancels a pending hide. */
    void show (const juce::String& text, juce::Rectangle<int> control, juce::Rectangle<int> area,
               const juce::Array<juce::Rectangle<int>>& keepClear);
    /** Hides the plate after a short moment, unless it is shown again first. */
    void hideSoon();
    void hideNow();

    const juce::String& getText() const noexcept { return text; }

    /** Where a plate of this width goes for a control: centred just below it, or just above it
        when below leaves the area; then moved sideways off any rectangle to keep clear, and
        kept inside the area. */
    static juce::Rectangle<int> placeFor (int width, juce::Rectangle<int> control, juce::Rectangle<int> area,
                                          const juce::Array<juce::Rectangle<int>>& keepClear);

    void paint (juce::Graphics&) override;

private:
    juce::String text;
    const juce::Font font;
    juce::TimedCallback hideTimer { [this] { hideNow(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueReadout)
};
} // namespace KLV
