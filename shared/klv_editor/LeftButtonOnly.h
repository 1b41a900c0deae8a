#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** A framework control that ignores the right mouse button: a right-button press, drag,
    release or double-click neither moves nor clicks it, and so neither changes its parameter
    nor starts an empty change gesture. (The framework's slider would start a drag that its
    parameter attachment then drops, leaving the picture and the sound apart; its button would
    flip or click.) */
template <typename Control>
class LeftButtonOnly : public Control
{
public:
    using Control::Control;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            Control::mouseDown (e);
    }
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            Control::mouseDrag (e);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            Control::mouseUp (e);
    }
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            Control::mouseDoubleClick (e);
    }
};
} // namespace KLV
