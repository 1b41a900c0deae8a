#include "FocusHome.h"

#include <algorithm>

namespace KLV
{
namespace
{
    /** Tab or Shift-Tab, nothing else held; its direction in `forwards`. */
    bool isTab (const juce::KeyPress& key, bool& forwards)
    {
        if (! key.isKeyCode (juce::KeyPress::tabKey) || ControlKeys::isHostShortcut (key))
            return false;
        forwards = ! key.getModifiers().isShiftDown();
        return true;
    }
} // namespace

FocusHome::FocusHome (juce::Component& container) : panel (container)
{
    // Presses on everything the panel holds, the controls included.
    panel.addMouseListener (this, true);
}

// The panel's key takers go before their home does, taking their key lists with them.
FocusHome::~FocusHome()
{
    panel.removeMouseListener (this);
}

void FocusHome::addKeyTaker (juce::Component& taker, AnswersKeys* keys)
{
    taker.setWantsKeyboardFocus (true);
    taker.setMouseClickGrabsKeyboardFocus (false);
    taker.addKeyListener (this);
    ownKeys[&taker] = keys;
}

bool FocusHome::answerPanelKey (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::tabKey) && ControlKeys::isHostShortcut (key))
    {
        // The window would take a Tab nobody used for its own and move the focus on; with
        // nothing focused, it goes on to the host, and the panel lets go of the keys.
        holder = nullptr;
        mark.setVisible (false);
        panel.giveAwayKeyboardFocus();
        return false;
    }

    bool forwards = true;
    if (cover != nullptr || ! isTab (key, forwards))
        return false;
    moveFocus (nullptr, forwards);
    return true;
}

bool FocusHome::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == nullptr || ControlKeys::isHostShortcut (key))
        return false;
    if (cover != nullptr)
    {
        // Nothing beneath an open cover takes keys; the cover gets the focus back and answers
        // the key itself (Escape still closes it). The key counts as used either way, or the
        // control beneath would answer it on its own (the program list would load programs
        // on the arrows, with no mark showing).
        auto* const coverNow = cover.getComponent();
        giveBack();
        coverNow->keyPressed (key);
        return true;
    }

    if (bool forwards = true; isTab (key, forwards))
    {
        moveFocus (origin, forwards);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        giveBack();
        return true;
    }

    // The focus reached a key taker some other way than Tab (a screen reader moved it, or the
    // window got it back): the mark shows wherever keys act.
    if (origin != holder.getComponent())
        markHolder (*origin);

    const auto found = ownKeys.find (origin);
    if (found == ownKeys.end() || found->second == nullptr || ! found->second->answerKey (key))
        return false; // the widget's own keys, or the host's
    if (onKeyboardUse != nullptr)
        onKeyboardUse (*origin);
    return true;
}

void FocusHome::mouseDown (const juce::MouseEvent&)
{
    giveBack();
}

void FocusHome::handOver (juce::Component& taker)
{
    if (cover != nullptr)
        return;
    taker.grabKeyboardFocus();
    markHolder (taker);
    if (onKeyboardUse != nullptr)
        onKeyboardUse (taker);
}

void FocusHome::markHolder (juce::Component& taker)
{
    holder = &taker;
    mark.surround (taker);
}

void FocusHome::giveBack()
{
    holder = nullptr;
    mark.setVisible (false);
    auto& home = cover != nullptr ? *cover.getComponent() : panel;
    if (home.isShowing() && ! home.hasKeyboardFocus (false))
        home.grabKeyboardFocus();
}

void FocusHome::coverWith (juce::Component* newCover)
{
    cover = newCover;
    if (newCover != nullptr)
    {
        holder = nullptr;
        mark.setVisible (false);
    }
}

void FocusHome::moveFocus (juce::Component* from, bool forwards)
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
    handOver (*order[(size_t) ((here + (forwards ? 1 : -1) + count) % count)]);
}
} // namespace KLV
