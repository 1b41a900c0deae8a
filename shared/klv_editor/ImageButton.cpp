/*
 * Draws a button from a single-column filmstrip, picking the frame by pressed state, and clicks it
 * from the key path instead of the framework's key handling.
 */
#include "ImageButton.h"

namespace KLV
{
ImageButton::ImageButton() : LeftButtonOnly ("ImageButton")
{
}

ImageButton::ImageButton (const juce::Image& image, int numFrames, juce::Rectangle<int> bounds)
    : ImageButton()
{
    setImage (image, numFrames);
    setBounds (bounds);
}

ImageButton::~ImageButton() = default;

void ImageButton::setImage (const juce::Image& image, int numFrames)
{
    filmstrip = Filmstrip (image, numFrames);
    repaint();
}

bool ImageButton::answerKey (const juce::KeyPress& key)
{
    if (! ControlKeys::isPressKey (key))
        return false;
    triggerClick();
    return true;
}

void ImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // The highlighted flag is ignored, and an out-of-range frame draws nothing.
    filmstrip.draw (g, 0, getFrameIndex (shouldDrawButtonAsDown), getLocalBounds().toFloat());
}
} // namespace KLV
