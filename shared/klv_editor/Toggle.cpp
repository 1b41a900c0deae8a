#include "Toggle.h"

#include "EditorResources.h"

namespace KLV
{
namespace
{
    /** A toggle button to screen readers: checkable, checked when on, pressed or toggled
        through the button, and with the toggle's state text as its value. */
    class ToggleAccessibilityHandler final : public juce::AccessibilityHandler
    {
    public:
        explicit ToggleAccessibilityHandler (Toggle& t)
            : juce::AccessibilityHandler (t, juce::AccessibilityRole::toggleButton, actionsFor (t),
                                          { std::make_unique<StateValue> (t) }),
              toggle (t)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
            return toggle.getToggleState() ? state.withChecked() : state;
        }

    private:
        class StateValue final : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit StateValue (Toggle& t) : toggle (t) {}
            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override
            {
                if (toggle.stateText != nullptr)
                    return toggle.stateText();
                return toggle.getToggleState() ? "On" : "Off";
            }
            void setValueAsString (const juce::String&) override {}

        private:
            Toggle& toggle;
        };

        static juce::AccessibilityActions actionsFor (Toggle& t)
        {
            return juce::AccessibilityActions()
                .addAction (juce::AccessibilityActionType::press, [&t] { t.triggerClick(); })
                .addAction (juce::AccessibilityActionType::toggle,
                            [&t] { t.setToggleState (! t.getToggleState(), juce::sendNotification); });
        }

        Toggle& toggle;
    };
} // namespace

Toggle::Toggle (const juce::String& imageName, juce::Rectangle<int> bounds)
    : filmstrip (productImage (imageName.toRawUTF8()), 2)
{
    // No hover or focus look: only the state shows.
    setRepaintsOnMouseActivity (false);
    setBounds (bounds);
}

Toggle::~Toggle() = default;

int Toggle::getFrameIndex() const noexcept
{
    const bool shown = getToggleState() != inverted;
    return shown ? 0 : 1;
}

void Toggle::paint (juce::Graphics& g)
{
    filmstrip.draw (g, 0, getFrameIndex(), getLocalBounds().toFloat());
}

void Toggle::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The two clicks of a double-click have flipped the state already; the press that
    // follows is the button's own, which draws nothing different.
    if (e.mods.isRightButtonDown())
        return;
    if (onDoubleClick != nullptr)
        onDoubleClick();
    juce::Button::mouseDown (e);
}

bool Toggle::answerKey (const juce::KeyPress& key)
{
    if (! ControlKeys::isPressKey (key))
        return false;
    // A click message, as a mouse click sends: its attachment makes that one edit.
    setToggleState (! getToggleState(), juce::sendNotificationSync);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> Toggle::createAccessibilityHandler()
{
    return std::make_unique<ToggleAccessibilityHandler> (*this);
}
} // namespace KLV
