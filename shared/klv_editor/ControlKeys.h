#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** A panel control's own keys. The panel's focus hands a control the keys it answers only
    after the user moved the keyboard focus to it, and never a key with Ctrl, Alt or Meta held:
    those, and every key the control does not use, go on to the host. */
class AnswersKeys
{
public:
    virtual ~AnswersKeys() = default;

    /** Acts on the key and says whether it was used. A change is one complete edit. */
    virtual bool answerKey (const juce::KeyPress&) = 0;
};

/** The words of the keyboard the panel's controls share. */
namespace ControlKeys
{
    /** A knob's steps, as parts of its range: an arrow, an arrow with Shift, Page Up or Down. */
    constexpr double normalStep = 0.01;
    constexpr double fineStep = normalStep / 5.0;
    constexpr double coarseStep = 0.1;

    /** Keys with Ctrl, Alt or Meta (Command) held are the host's shortcuts. */
    bool isHostShortcut (const juce::KeyPress&);

    /** Return, which flips a lever or a lamp and steps a multi-position lever. Space is never
        the panel's: in a host it starts and stops the transport. */
    bool isPressKey (const juce::KeyPress&);

    /** +1 for Up and Right, −1 for Down and Left, 0 for any other key. */
    int arrowDirection (const juce::KeyPress&);

    /** Sets the slider's value inside its drag notifications, as a mouse drag does, so its
        attachment makes the change one complete edit. */
    void setAsOneEdit (juce::Slider&, double value);
} // namespace ControlKeys
} // namespace KLV
