#pragma once

#include "ControlKeys.h"
#include "Filmstrip.h"
#include "LeftButtonOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KLV
{
/** A two-position lever or lamp drawn from a two-frame image: frame 0 shows the on state
    (frame 1 when `inverted`). A click flips it; its attachment makes that one change gesture. */
class Toggle : public LeftButtonOnly<juce::ToggleButton>, public AnswersKeys
{
public:
    /** The image is looked up by resource name in the product's resources. */
    Toggle (const juce::String& imageName, juce::Rectangle<int> bounds);
    ~Toggle() override;

    void paint (juce::Graphics&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Return flips it, as one edit. */
    bool answerKey (const juce::KeyPress&) override;
    /** The framework's own Return (with any keys held) is not the toggle's: its keys come
        through `answerKey`. */
    bool keyPressed (const juce::KeyPress&) override { return false; }

    /** The frame that the current state shows. */
    int getFrameIndex() const noexcept;

    bool inverted = false;
    std::function<void()> onDoubleClick;
    /** What a screen reader reads as the toggle's value (the bound parameter's text);
        "On" or "Off" when not set. */
    std::function<juce::String()> stateText;

private:
    Filmstrip filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace KLV
