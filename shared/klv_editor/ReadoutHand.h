#pragma once

#include "ValueReadout.h"

#include <functional>

namespace KLV
{
/** The hand's part in the value readout, as a mouse listener on the panel and everything in
    it: a moment's rest on a control, a press, a drag or a turn of the wheel shows its value,
    which stays while the pointer rests on the control and goes soon after it leaves. The
    right button shows nothing. */
class ReadoutHand final : public juce::MouseListener
{
public:
    static constexpr int restMilliseconds = 500;

    /** `isControl` says whether a component under the hand is a control with a value;
        `showFor` shows the readout for one. */
    ReadoutHand (ValueReadout& readout, std::function<bool (const juce::Component*)> isControl,
                 std::function<void (const juce::Component&)> showFor);
    ~ReadoutHand() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void showFor (const juce::MouseEvent&);

    ValueReadout& readout;
    std::function<bool (const juce::Component*)> isControl;
    std::function<void (const juce::Component&)> show;
    juce::Component::SafePointer<juce::Component> rested;
    juce::TimedCallback restDelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadoutHand)
};
} // namespace KLV
