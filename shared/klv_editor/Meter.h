#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KLV
{
/** A meter that the editor feeds from the engine on its refresh timer. It shows a value from
    0 to 1 and repaints only when the polled value changes; it adds no ballistics of its own. */
class Meter : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    /** Shows the value, limited to 0 to 1 (a value that is not a number shows as 0). */
    virtual void setValue (double newValue);

    double getValue() const noexcept { return value; }

    /** Optional text of the value for `valueLabel`; the plain decimal text when not set. */
    std::function<juce::String (double)> valueToText;
    /** Optional label, not owned, that shows the value as text. */
    juce::Label* valueLabel = nullptr;

private:
    double value = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace KLV
