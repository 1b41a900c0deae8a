#pragma once

#include "ControlKeys.h"
#include "FocusMark.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace KLV
{
/** Where the keyboard's focus lives on the panel. The keys belong to the host until the user
    hands them to the panel with Tab or Shift-Tab: only then does a control hold the focus, with
    the mark round it, and only then does it answer its keys. A press of any mouse button
    anywhere on the panel, or Escape, gives the keys back: the focus returns to the panel itself,
    which answers Tab and Shift-Tab and nothing else. A mouse press never gives a control the
    focus. Keys with Ctrl, Alt or Meta held, and every key the holder does not use, go on to the
    host.

    While a cover (the About card) is open, it holds the focus instead of the panel: Tab and
    the mouse cannot take the keys past it. */
class FocusHome : private juce::KeyListener, private juce::MouseListener
{
public:
    /** `panel` is the focus container whose key takers Tab walks through, in their focus order.
        The mark is the panel's to show: add it as a (hidden) child. */
    explicit FocusHome (juce::Component& panel);
    ~FocusHome() override;

    /** Something on the panel the keyboard can be handed to: a control answering its own keys,
        or a widget that answers them itself (the program list). A mouse press never gives it
        the focus; Tab, Shift-Tab and Escape work from it. */
    void addKeyTaker (juce::Component& taker, AnswersKeys* ownKeys);

    /** The keys that reach the panel itself, and those nothing on it used: Tab hands the keys
        to the first key taker, Shift-Tab to the last. Anything else is the host's; a Tab with
        Ctrl, Alt or Meta held also takes the focus off the panel, as the window would
        otherwise use it to move the focus on. */
    bool answerPanelKey (const juce::KeyPress&);

    /** Gives the taker the focus and shows the mark round it (not while a cover is open). */
    void handOver (juce::Component& taker);
    /** Hides the mark and takes the focus back to the panel, or to the cover while one is open. */
    void giveBack();
    /** The key taker that holds the keys, or nullptr while they are the host's. */
    juce::Component* getHolder() const noexcept { return holder.getComponent(); }

    /** While `cover` is set it holds the focus and the keys go nowhere beneath it; nullptr ends
        that. */
    void coverWith (juce::Component* cover);

    FocusMark& getMark() noexcept { return mark; }

    /** Called with a key taker after the keys were handed to it or it used one. */
    std::function<void (juce::Component&)> onKeyboardUse;

private:
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent&) override;
    void moveFocus (juce::Component* from, bool forwards);
    void markHolder (juce::Component& taker);

    juce::Component& panel;
    FocusMark mark;
    std::map<const juce::Component*, AnswersKeys*> ownKeys;
    juce::Component::SafePointer<juce::Component> holder;
    juce::Component::SafePointer<juce::Component> cover;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusHome)
};
} // namespace KLV
