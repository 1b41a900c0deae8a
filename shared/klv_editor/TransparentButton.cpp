#include "TransparentButton.h"

namespace KLV
{
TransparentButton::TransparentButton (const juce::String& name) : juce::Button (name)
{
    setRepaintsOnMouseActivity (false);
}

TransparentButton::~TransparentButton() = default;
} // namespace KLV
