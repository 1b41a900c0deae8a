#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** The outline round the control that has the keyboard focus. It shows only once the
    keyboard is used and goes with the next mouse press; it takes no mouse events. */
class FocusMark : public juce::Component
{
public:
    FocusMark();
    ~FocusMark() override;

    /** Surrounds the control (in the parent's coordinates) and shows. */
    void surround (const juce::Component& control);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusMark)
};
} // namespace KLV
