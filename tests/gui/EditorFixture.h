#pragma once

#include "OrvelleEditor.h"
#include "OrvelleProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The framework's own step of its message loop (this suite is built without modal loops, so
// the loop that waits is not there): hands out one pending message, or returns when none is.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace KLV::Testing
{
/** Counts complete change gestures of one parameter. */
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    juce::AudioProcessorParameter& parameter;
    int begun = 0, ended = 0;
};

/** The real product editor on a real processor, with helpers to find its controls, set
    parameters as a host would, paint it and send it mouse events through a window. */
class EditorFixture : public ::testing::Test
{
public:
    OrvelleProcessor processor;
    std::unique_ptr<OrvelleEditor> editor = std::make_unique<OrvelleEditor> (processor);

    ~EditorFixture() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    template <typename Control = juce::Component>
    Control& controlFor (int parameterIndex, int occurrence = 0)
    {
        const auto& id = processor.getParameterId (parameterIndex);
        for (auto* child : editor->getChildren())
            if (child->getComponentID() == id && occurrence-- == 0)
                if (auto* control = dynamic_cast<Control*> (child))
                    return *control;
        ADD_FAILURE() << "no control for parameter " << parameterIndex;
        throw std::runtime_error ("missing control");
    }

    template <typename Type>
    Type& onlyChildOfType()
    {
        for (auto* child : editor->getChildren())
            if (auto* found = dynamic_cast<Type*> (child))
                return *found;
        throw std::runtime_error ("missing child");
    }

    juce::Component& childTitled (const juce::String& title)
    {
        for (auto* child : editor->getChildren())
            if (child->getTitle() == title)
                return *child;
        throw std::runtime_error ("missing child " + title.toStdString());
    }

    juce::RangedAudioParameter& parameter (int parameterIndex)
    {
        return *processor.parameterState.getParameter (processor.getParameterId (parameterIndex));
    }

    /** Sets a parameter's normalised value as host automation does. */
    void automate (int parameterIndex, float normalisedValue)
    {
        parameter (parameterIndex).setValueNotifyingHost (normalisedValue);
    }

    juce::Image paint (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    /** Puts the editor in a window so that mouse events reach it as they do from a user. */
    juce::ComponentPeer& showInWindow()
    {
        if (! editor->isOnDesktop())
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        return *editor->getPeer();
    }

    void press (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (at, buttons);
    }
    void moveTo (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (at, buttons);
    }
    void release (juce::Point<float> at) { send (at, juce::ModifierKeys()); }

    void click (juce::Point<float> at, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press (at, buttons);
        release (at);
    }

    /** A key as the window hands it to the panel: to the focused control first. */
    bool key (const juce::KeyPress& keyPress) { return showInWindow().handleKeyPress (keyPress); }

    /** One notch of the wheel (a positive amount turns up), with the given keys held. */
    void wheel (juce::Point<float> at, float amount, juce::ModifierKeys keys = {})
    {
        const auto previous = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = keys;
        juce::MouseWheelDetails details {};
        details.deltaY = amount;
        eventTime += 1000;
        showInWindow().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, eventTime, details);
        juce::ModifierKeys::currentModifiers = previous;
    }

    /** Runs the message loop until the condition holds (timers fire meanwhile); false when it
        still does not after five seconds, far beyond any delay of the panel. */
    static bool waitUntil (const std::function<bool()>& condition)
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > giveUp)
                return false;
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
        }
        return true;
    }

    void drag (juce::Point<float> from, juce::Point<float> by)
    {
        press (from);
        moveTo (from + by * 0.5f);
        moveTo (from + by);
        release (from + by);
    }

private:
    void send (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        // Far enough apart that no two presses make a double-click. The window system keeps
        // the keys and buttons held in the framework's current modifiers before it hands an
        // event on, and the framework takes Shift and Alt from there.
        eventTime += 1000;
        juce::ModifierKeys::currentModifiers = buttons;
        showInWindow().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                         juce::MouseInputSource::defaultPressure, 0.0f, eventTime);
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** The largest difference of any colour channel between two images of the same size; an
    average would hide a wrong frame. */
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }
    return largest;
}
} // namespace KLV::Testing
