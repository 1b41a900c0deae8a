/*
 * The button paints nothing, so mouse activity never repaints it.
 */
#include "TransparentButton.h"

namespace KLV
{
TransparentButton::TransparentButton (const juce::String& name) : LeftButtonOnly (name)
{
    setRepaintsOnMouseActivity (false);
}

TransparentButton::~TransparentButton() = default;
} // namespace KLV
