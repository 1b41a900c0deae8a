#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** A lamp that lights while the meter value it is registered for reaches full scale. The
    editor's refresh timer hands it each polled value; it repaints only when it goes on or off. */
class ClipLamp : public juce::Component
{
public:
    ClipLamp();
    ~ClipLamp() override;

    /** Lights the lamp for a value of 1 or more and puts it out below; true when that changed
        the lamp (and it asked to be repainted). */
    bool showLevel (double meterValue);

    bool isLit() const noexcept { return lit; }

    void paint (juce::Graphics&) override;

private:
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipLamp)
};
} // namespace KLV
