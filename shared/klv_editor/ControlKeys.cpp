#include "ControlKeys.h"

#include "Knob.h"
#include "ThreeWaySwitch.h"
#include "Toggle.h"

#include <algorithm>

namespace KLV
{
namespace
{
    bool isPressKey (const juce::KeyPress& key)
    {
        return key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey);
    }

    /** +1 for Up and Right, −1 for Down and Left, 0 for any other key. */
    int arrowDirection (const juce::KeyPress& key)
    {
        if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
            return 1;
        if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
            return -1;
        return 0;
    }

    /** Sets the slider's value inside its drag notifications, as a mouse drag does, so its
        attachment makes the change one complete edit. */
    void setAsOneEdit (juce::Slider& slider, double value)
    {
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (value, juce::sendNotificationSync);
    }

    void moveTo (juce::Slider& slider, double proportion)
    {
        setAsOneEdit (slider, slider.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion)));
    }

    bool turnKnob (juce::Slider& knob, const juce::KeyPress& key)
    {
        const double now = knob.valueToProportionOfLength (knob.getValue());
        const bool shift = key.getModifiers().isShiftDown();

        if (const int direction = arrowDirection (key); direction != 0)
            moveTo (knob, now + direction * (shift ? ControlKeys::fineStep : ControlKeys::normalStep));
        else if (key.isKeyCode (juce::KeyPress::pageUpKey))
            moveTo (knob, now + ControlKeys::coarseStep);
        else if (key.isKeyCode (juce::KeyPress::pageDownKey))
            moveTo (knob, now - ControlKeys::coarseStep);
        else if (key.isKeyCode (juce::KeyPress::homeKey))
            moveTo (knob, 0.0);
        else if (key.isKeyCode (juce::KeyPress::endKey))
            moveTo (knob, 1.0);
        else
            return false;
        return true;
    }

    bool moveLever (ThreeWaySwitch& lever, const juce::KeyPress& key)
    {
        const double step = lever.getInterval() > 0.0 ? lever.getInterval()
                                                       : (lever.getMaximum() - lever.getMinimum()) / (lever.numPositions - 1);
        const double now = lever.getValue();
        double next = now;

        if (const int direction = arrowDirection (key); direction != 0)
            next = now + direction * step;
        else if (key.isKeyCode (juce::KeyPress::pageUpKey) || key.isKeyCode (juce::KeyPress::endKey))
            next = lever.getMaximum();
        else if (key.isKeyCode (juce::KeyPress::pageDownKey) || key.isKeyCode (juce::KeyPress::homeKey))
            next = lever.getMinimum();
        else if (isPressKey (key))
            next = now + step > lever.getMaximum() + step * 0.5 ? lever.getMinimum() : now + step;
        else
            return false;

        setAsOneEdit (lever, juce::jlimit (lever.getMinimum(), lever.getMaximum(), next));
        return true;
    }

    bool flip (Toggle& toggle, const juce::KeyPress& key)
    {
        if (! isPressKey (key))
            return false;
        // A click message, as a mouse click sends: its attachment makes that one edit.
        toggle.setToggleState (! toggle.getToggleState(), juce::sendNotificationSync);
        return true;
    }
} // namespace

ControlKeys::ControlKeys (juce::Component& container) : panel (container)
{
}

ControlKeys::~ControlKeys() = default;

bool ControlKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == nullptr)
        return false;

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        moveFocus (origin, ! key.getModifiers().isShiftDown());
        return true;
    }

    // Keys with Ctrl, Alt or Command belong to the host's shortcuts.
    if (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown() || key.getModifiers().isCommandDown())
        return false;

    bool used = false;
    if (auto* lever = dynamic_cast<ThreeWaySwitch*> (origin))
        used = moveLever (*lever, key);
    else if (auto* knob = dynamic_cast<Knob*> (origin))
        used = turnKnob (*knob, key);
    else if (auto* toggle = dynamic_cast<Toggle*> (origin))
        used = flip (*toggle, key);

    if (used && onKeyboardUse != nullptr)
        onKeyboardUse (*origin);
    return used;
}

void ControlKeys::moveFocus (juce::Component* from, bool forwards)
{
    const auto traverser = panel.createKeyboardFocusTraverser();
    if (traverser == nullptr)
        return;

    const auto order = traverser->getAllComponents (&panel);
    if (order.empty())
        return;

    const auto found = std::find (order.begin(), order.end(), from);
    const auto count = (int) order.size();
    const int here = found == order.end() ? (forwards ? -1 : count) : (int) std::distance (order.begin(), found);
    auto* next = order[(size_t) ((here + (forwards ? 1 : -1) + count) % count)];

    next->grabKeyboardFocus();
    if (onKeyboardUse != nullptr)
        onKeyboardUse (*next);
}
} // namespace KLV
