#include "NeedleMeter.h"

#include <cmath>

namespace KLV
{
NeedleMeter::NeedleMeter()
{
    setOpaque (false);
    // The needle is only a picture: clicks on it are the meter's own, never the panel's.
    setInterceptsMouseClicks (true, false);
}

NeedleMeter::~NeedleMeter() = default;

juce::Line<float> NeedleMeter::getNeedle() const noexcept
{
    const juce::Point<float> pivot { (float) getWidth() * 0.5f + 0.5f + pivotOffset.x,
                                     (float) getHeight() + 0.5f + pivotOffset.y };
    // 0 is straight up, positive angles lean right.
    const float angle = ((float) getValue() - 0.5f) * juce::MathConstants<float>::pi * angleRange / 180.0f;
    const juce::Point<float> tip { pivot.x + needleLength * std::sin (angle), pivot.y - needleLength * std::cos (angle) };
    return { pivot, tip };
}

void NeedleMeter::paint (juce::Graphics& g)
{
    const auto needle = getNeedle();
    const juce::Point<float> shadowOffset { -1.0f, 1.0f };

    g.setColour (shadowColour);
    g.drawLine ({ needle.getStart() + shadowOffset, needle.getEnd() + shadowOffset }, 1.75f);
    g.setColour (needleColour);
    g.drawLine (needle, 1.35f);
}
} // namespace KLV
