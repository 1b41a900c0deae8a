#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KLV
{
/** What the keys do to the panel's controls. Tab and Shift-Tab move the focus through the
    panel's controls in their focus order, round and round. A focused knob answers the arrows
    (a step of 1 % of its range, 0.2 % with Shift), Page Up and Page Down (10 %), Home and End;
    a focused lever or lamp flips on Space or Return; the multi-position lever moves one
    position with the arrows and steps round on Space or Return. Each change goes through the
    control's attachment as one complete edit. */
class ControlKeys : public juce::KeyListener
{
public:
    static constexpr double normalStep = 0.01;
    static constexpr double fineStep = normalStep / 5.0;
    static constexpr double coarseStep = 0.1;

    /** `panel` is the focus container whose controls Tab walks through. */
    explicit ControlKeys (juce::Component& panel);
    ~ControlKeys() override;

    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;

    /** Moves the focus to the next (or previous) control after `from`, or the first (last)
        when `from` is not one of them. */
    void moveFocus (juce::Component* from, bool forwards);

    /** Called with a control after a key moved the focus to it or changed it. */
    std::function<void (juce::Component&)> onKeyboardUse;

private:
    juce::Component& panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlKeys)
};
} // namespace KLV
