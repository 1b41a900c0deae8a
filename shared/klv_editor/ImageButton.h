#pragma once

#include "Filmstrip.h"
#include "LeftButtonOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** A push button drawn from an image of stacked frames: `upFrame` normally, `downFrame` while
    held down. Hovering changes nothing. The click action is the framework's `onClick`. */
class ImageButton : public LeftButtonOnly<juce::Button>
{
public:
    ImageButton();
    ImageButton (const juce::Image& image, int numFrames, juce::Rectangle<int> bounds);
    ~ImageButton() override;

    /** Replaces the image and its number of frames, and repaints. */
    void setImage (const juce::Image& image, int numFrames);

    /** The frame drawn in the given pressed state. */
    int getFrameIndex (bool down) const noexcept { return down ? downFrame : upFrame; }

    int upFrame = 0;
    int downFrame = 1;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Filmstrip filmstrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};
} // namespace KLV
