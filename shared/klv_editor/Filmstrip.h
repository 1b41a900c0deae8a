#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace KLV
{
/** The frame a control shows for a value: (frames − 1) ÷ (max − min) × (value − min),
    truncated toward zero, so each frame covers an equal step of the range. A value outside
    the range, or an empty range, still names a frame that exists. */
int frameForValue (int numFrames, double minimum, double maximum, double value) noexcept;

/** A filmstrip: one tall image holding a control's frames stacked top to bottom (and
    optionally in columns side by side). Each frame is cut out once, as a view that shares the
    strip's pixels, so painting draws one frame without making an image. */
class Filmstrip
{
public:
    Filmstrip() = default;
    Filmstrip (const juce::Image& strip, int framesPerColumn, int numColumns = 1);

    int getFrameWidth() const noexcept { return frameWidth; }
    int getFrameHeight() const noexcept { return frameHeight; }
    int getFramesPerColumn() const noexcept { return framesPerColumn; }
    const juce::Image& getImage() const noexcept { return image; }

    /** Draws one frame stretched over the area; draws nothing for a frame that is not there. */
    void draw (juce::Graphics&, int column, int frame, juce::Rectangle<float> area) const;

private:
    juce::Image image;
    int framesPerColumn = 0;
    int numColumns = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<juce::Image> frames; // column by column
};
} // namespace KLV
