#include "Meter.h"

#include <cmath>

namespace KLV
{
Meter::Meter()
{
    setValue (0.0);
}

Meter::~Meter() = default;

void Meter::setValue (double newValue)
{
    // A value held beyond the range shows at the end of the range and, like any repeated
    // value, causes no further repaints.
    const double limited = std::isnan (newValue) ? 0.0 : juce::jlimit (0.0, 1.0, newValue);
    if (juce::approximatelyEqual (limited, value))
        return;

    value = limited;

    if (valueLabel != nullptr)
        valueLabel->setText (valueToText != nullptr ? valueToText (value) : juce::String (value),
                             juce::dontSendNotification);
    repaint();
}
} // namespace KLV
