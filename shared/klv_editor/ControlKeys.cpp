/*
 * Implements the key tests shared by the panel's controls, and the helper that turns a keyboard
 * change into one edit.
 */
#include "ControlKeys.h"

namespace KLV::ControlKeys
{
bool isHostShortcut (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    return modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown();
}

bool isPressKey (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::returnKey);
}

int arrowDirection (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
        return 1;
    if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
        return -1;
    return 0;
}

void setAsOneEdit (juce::Slider& slider, double value)
{
    // The scoped notification wraps the synchronous setValue in a drag start and end, so the
    // attachment reports a single begin, change and end to the host.
    const juce::Slider::ScopedDragNotification gesture (slider);
    slider.setValue (value, juce::sendNotificationSync);
}
} // namespace KLV::ControlKeys
