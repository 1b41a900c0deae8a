#pragma once

#include "RenderTrace.h"

#include <juce_graphics/juce_graphics.h>

namespace KLV::Render
{
/** Where the two panels lie in a plot of the given size: the levels above, the gain
    reduction beneath, sharing the time axis. */
struct PlotLayout
{
    juce::Rectangle<float> levels, reduction;
};
PlotLayout plotLayout (int width, int height);

/** A picture of one render for a person to read at a glance: the peak envelopes of input
    and output in dBFS over time with their short-term loudness in LUFS, and beneath them
    the gain reduction in dB on the same time axis, with the title and the settings above. */
juce::Image drawRenderPlot (const RenderTrace& trace, const juce::String& title, const juce::String& settings,
                            int width = 1200, int height = 720);

/** The image as PNG bytes. */
juce::MemoryBlock encodePng (const juce::Image& image);
} // namespace KLV::Render
