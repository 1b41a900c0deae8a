/*
 * Slices a strip image into per-frame views once at construction, stored column by column, so
 * drawing only picks frame c × framesPerColumn + f.
 */
#include "Filmstrip.h"

#include <cmath>

namespace KLV
{
int frameForValue (int numFrames, double minimum, double maximum, double value) noexcept
{
    if (numFrames <= 1 || ! (maximum > minimum) || ! std::isfinite (value))
        return 0;

    // With 64 frames over 0 to 1, a value of 0.5 gives 63 × 0.5 = 31.5, so frame 31.
    const double position = (double) (numFrames - 1) / (maximum - minimum) * (value - minimum);
    return juce::jlimit (0, numFrames - 1, (int) position);
}

// Frame sizes divide by the clamped counts because members initialise in declaration order;
// leftover pixels are dropped, so 100 pixels in 3 columns gives 33-pixel frames.
Filmstrip::Filmstrip (const juce::Image& strip, int framesPerColumnIn, int numColumnsIn)
    : image (strip),
      framesPerColumn (juce::jmax (1, framesPerColumnIn)),
      numColumns (juce::jmax (1, numColumnsIn)),
      frameWidth (strip.getWidth() / numColumns),
      frameHeight (strip.getHeight() / framesPerColumn)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return;

    frames.reserve ((size_t) (numColumns * framesPerColumn));
    for (int c = 0; c < numColumns; ++c)
        for (int f = 0; f < framesPerColumn; ++f)
            frames.push_back (image.getClippedImage ({ c * frameWidth, f * frameHeight, frameWidth, frameHeight }));
}

void Filmstrip::draw (juce::Graphics& g, int column, int frame, juce::Rectangle<float> area) const
{
    if (column < 0 || column >= numColumns || frame < 0 || frame >= framesPerColumn || frames.empty())
        return;

    g.drawImage (frames[(size_t) (column * framesPerColumn + frame)], area, juce::RectanglePlacement::stretchToFit);
}
} // namespace KLV
