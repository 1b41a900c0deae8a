#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** The outline round the control that holds the keyboard: it shows while the keys are the
    panel's and nowhere else. It takes no mouse events. */
class FocusMark : public juce::Component
{
public:
    FocusMark();
    ~FocusMark() override;

    /** Surrounds the control, wherever it sits inside the mark's parent, and shows. */
    void surround (const juce::Component& control);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusMark)
};
} // namespace KLV
