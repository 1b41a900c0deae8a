#pragma once

#include "ControlKeys.h"
#include "Filmstrip.h"
#include "LeftButtonOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** A push button drawn from an image of stacked frames: `upFrame` normally, `downFrame` while
    held down. Hovering changes nothing. The click action is the framework's `onClick`. */
class ImageButton : public LeftButtonOnly<juce::Button>, public AnswersKeys
{
public:
    ImageButton();
    ImageButton (const juce::Image& image, int numFrames, juce::Rectangle<int> bounds);
    ~ImageButton() override;

    /** Replaces the image and its number of frames, and repaints. */
    void setImage (const juce::Image& image, int numFrames);

    /** The frame drawn in the given pressed state. */
    int getFrameIndex (bool down) const noexcept { return down ? downFrame : upFrame; }

    /** Return clicks it. */
    bool answerKey (const juce::KeyPress&) override;
    /** The framework's own Return (with any keys held) is not the button's: its keys come
        through `answerKey`. */
    bool keyPressed (const juce::KeyPress&) override { return false; }

    int upFrame = 0;
    int downFrame = 1;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Filmstrip filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};
} // namespace KLV
