/*
 * Draws a render's trace into an image: a title and settings line, a legend, a level panel with
 * the input and output peak envelopes under the two short-term loudness lines, and a
 * gain-reduction panel beneath, both on one time axis. plotLayout fixes the two panels'
 * rectangles, each Panel maps seconds and values into its rectangle, and drawRenderPlot draws
 * grids first, then the data, then frames and time labels, so the data sits over the grid.
 * encodePng turns the finished image into PNG bytes.
 */
#include "RenderPlot.h"

#include "Decibels.h"

#if ORVELLE_RENDER_EMBEDDED_FONT
    #include "PlotFonts.h"
#endif

#include <cmath>
#include <limits>

namespace KLV::Render
{
namespace
{
    // The level panel runs from 0 dBFS at its top down to this floor; with a tick every
    // levelStepDb it is labelled 0, -12, and so on to -60.
    constexpr double levelFloorDb = -60.0;
    constexpr double levelStepDb = 12.0;

    const juce::Colour background { 0xffffffff };
    const juce::Colour ink { 0xff202428 };
    const juce::Colour grid { 0xffdde1e5 };
    const juce::Colour inputColour { 0xffb4bac1 };
    const juce::Colour outputColour { 0xff1f66c9 };
    const juce::Colour reductionColour { 0xffd2462b };
    const juce::Colour inputLoudnessColour { 0xff5a6068 };
    const juce::Colour outputLoudnessColour { 0xff178a55 };

    juce::Font plotFont (float height, bool bold = false)
    {
#if ORVELLE_RENDER_EMBEDDED_FONT
        // Both typefaces are built once, on first use, and reused; when the one asked for cannot
        // be made, or no font is embedded, the default font of that weight is used.
        static const auto regular = juce::Typeface::createSystemTypefaceFor (PlotFonts::source_sans_pro_otf,
                                                                             PlotFonts::source_sans_pro_otfSize);
        static const auto heavy = juce::Typeface::createSystemTypefaceFor (PlotFonts::font_bold_otf,
                                                                           PlotFonts::font_bold_otfSize);
        if (const auto& typeface = bold ? heavy : regular; typeface != nullptr)
            return juce::Font (juce::FontOptions (typeface).withHeight (height));
#endif
        return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
    }

    /** A tick spacing of 1, 2 or 5 times a power of ten giving at most `maxTicks` ticks. */
    double niceStep (double range, int maxTicks)
    {
        // Keeps log10 away from zero and negative ranges.
        if (range <= 0.0)
            return 1.0;
        // The raw spacing is rounded up to 1, 2, 5 or 10 times its power of ten: 37 s over 10
        // ticks is 3.7, power 1, step 5; 0.8 s gives 0.08, power 0.01, step 0.1.
        const double rough = range / maxTicks;
        const double power = std::pow (10.0, std::floor (std::log10 (rough)));
        for (double m : { 1.0, 2.0, 5.0, 10.0 })
            if (m * power >= rough)
                return m * power;
        return 10.0 * power;
    }

    juce::String tickText (double value, double step)
    {
        // Decimals enough to show the step: 0.1 gives 1, 0.05 gives 2, whole steps none; the 1e-9
        // keeps a logarithm that lands a hair past a whole number from asking for an extra
        // decimal.
        const int decimals = step >= 1.0 ? 0 : (int) std::ceil (-std::log10 (step) - 1e-9);
        return juce::String (value, decimals);
    }

    /** Maps time and a vertical quantity into a panel's rectangle. */
    struct Panel
    {
        juce::Rectangle<float> area;
        // top maps to the area's upper edge and bottom to its lower one, so either may be the
        // larger value.
        double duration, top, bottom; // values at the panel's upper and lower edges

        // x is not clamped; a time beyond duration lands right of the area.
        float x (double t) const { return area.getX() + (float) (t / duration) * area.getWidth(); }
        float y (double v) const
        {
            // Values past either end are held at the edge: on the level panel (0 at top, -60 at
            // bottom) -30 dB gives 0.5 and -80 dB sits on the floor.
            const double f = juce::jlimit (0.0, 1.0, (v - top) / (bottom - top));
            return area.getY() + (float) f * area.getHeight();
        }
    };

    void drawTimeGrid (juce::Graphics& g, const Panel& panel, double step)
    {
        g.setColour (grid);
        // The small tolerance keeps the line at exactly duration, which repeated adding of step
        // can overshoot by a rounding error.
        for (double t = 0.0; t <= panel.duration + step * 1e-6; t += step)
            g.drawVerticalLine (juce::roundToInt (panel.x (t)), panel.area.getY(), panel.area.getBottom());
    }

    void drawValueAxis (juce::Graphics& g, const Panel& panel, double step, const juce::String& label)
    {
        const double low = juce::jmin (panel.top, panel.bottom), high = juce::jmax (panel.top, panel.bottom);
        g.setFont (plotFont (14.0f));
        // Ticks start at the first multiple of step at or above the lower value, so they fall on
        // round numbers whatever the range.
        for (double v = std::ceil (low / step) * step; v <= high + step * 1e-6; v += step)
        {
            const float y = panel.y (v);
            g.setColour (grid);
            g.drawHorizontalLine (juce::roundToInt (y), panel.area.getX(), panel.area.getRight());
            g.setColour (ink);
            g.drawText (tickText (v, step), juce::Rectangle<float> (panel.area.getX() - 48.0f, y - 8.0f, 42.0f, 16.0f),
                        juce::Justification::centredRight);
        }

        // Restores the transform and font once the rotated label is drawn, so later drawing is
        // unaffected.
        juce::Graphics::ScopedSaveState state (g);
        const auto centre = juce::Point<float> (panel.area.getX() - 62.0f, panel.area.getCentreY());
        // A quarter turn counter-clockwise about a point 62 px left of the panel's middle, so the
        // label reads bottom to top.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.setFont (plotFont (15.0f, true));
        g.drawText (label, juce::Rectangle<float> (centre.x - 150.0f, centre.y - 9.0f, 300.0f, 18.0f),
                    juce::Justification::centred);
    }

    /** The largest window peak in each pixel column, in dBFS. */
    std::vector<double> columnLevels (const LevelEnvelope& envelope, double sampleRate, double duration, int columns)
    {
        // Columns start at minus infinity, which envelopePath draws on the panel's floor; with no
        // window peaks every column stays there.
        std::vector<double> levels ((size_t) columns, -std::numeric_limits<double>::infinity());
        const auto& peaks = envelope.getWindowPeaks();
        if (peaks.empty())
            return levels;

        const double windowsPerSecond = sampleRate / envelope.getWindowSize();
        for (int c = 0; c < columns; ++c)
        {
            const double t0 = duration * c / columns, t1 = duration * (c + 1) / columns;
            // Each column covers the windows from the floor of its start to the ceiling of its
            // end, at least one and clamped into the trace: at 100 windows per second, 10 s over
            // 1000 columns gives column 5 the range [5, 6). Columns narrower than a window repeat
            // its value.
            auto first = (size_t) juce::jlimit (0.0, (double) peaks.size() - 1.0, std::floor (t0 * windowsPerSecond));
            auto last = (size_t) juce::jlimit ((double) first + 1.0, (double) peaks.size(), std::ceil (t1 * windowsPerSecond));
            float peak = 0.0f;
            for (auto w = first; w < last; ++w)
                peak = juce::jmax (peak, peaks[w]);
            levels[(size_t) c] = toDecibels (peak);
        }
        return levels;
    }

    juce::Path envelopePath (const std::vector<double>& levels, const Panel& panel, bool closed)
    {
        juce::Path path;
        // Each level is drawn as a flat step one column wide, so peaks keep their height instead
        // of being joined by slopes.
        const float width = panel.area.getWidth() / (float) levels.size();
        const float floorY = panel.y (panel.bottom);
        // A closed path starts and ends on the floor so it can be filled; an open one is the top
        // outline only.
        if (closed)
            path.startNewSubPath (panel.area.getX(), floorY);
        for (size_t c = 0; c < levels.size(); ++c)
        {
            // Silent columns (minus infinity) drop to the floor.
            const float y = std::isfinite (levels[c]) ? panel.y (levels[c]) : floorY;
            const float x = panel.area.getX() + width * (float) c;
            if (! closed && c == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
            path.lineTo (x + width, y);
        }
        if (closed)
        {
            path.lineTo (panel.area.getRight(), floorY);
            path.closeSubPath();
        }
        return path;
    }

    void drawLevels (juce::Graphics& g, const RenderTrace& trace, const Panel& panel)
    {
        const int columns = juce::roundToInt (panel.area.getWidth());
        const auto in = columnLevels (trace.input, trace.sampleRate, panel.duration, columns);
        const auto out = columnLevels (trace.output, trace.sampleRate, panel.duration, columns);

        // The input is filled solid first, then the output is shaded translucently and outlined,
        // so the input shows wherever it rises above the output.
        g.setColour (inputColour);
        g.fillPath (envelopePath (in, panel, true));
        g.setColour (outputColour.withAlpha (0.25f));
        g.fillPath (envelopePath (out, panel, true));
        g.setColour (outputColour);
        g.strokePath (envelopePath (out, panel, false), juce::PathStrokeType (1.5f));
    }

    /** The short-term loudness as a line over the levels, broken where it is silent. */
    void drawLoudness (juce::Graphics& g, const LoudnessMeter& meter, const Panel& panel, juce::Colour colour)
    {
        juce::Path line;
        bool drawing = false;
        const auto& trace = meter.getShortTermTrace();
        for (size_t i = 0; i < trace.size(); ++i)
        {
            // A point at or below the panel's floor, or not finite, breaks the line; the next
            // audible point begins a new subpath rather than joining across the gap.
            const bool audible = std::isfinite (trace[i]) && trace[i] > panel.bottom;
            // Point i is placed at the end of its step, (i + 1) times traceStepSeconds.
            const auto p = juce::Point<float> (panel.x ((double) (i + 1) * LoudnessMeter::traceStepSeconds), panel.y (trace[i]));
            if (audible && drawing)
                line.lineTo (p);
            else if (audible)
                line.startNewSubPath (p);
            drawing = audible;
        }
        g.setColour (colour);
        g.strokePath (line, juce::PathStrokeType (2.0f));
    }

    double reductionScale (double deepest)
    {
        // The smallest listed scale that holds the deepest reduction: 7 dB gives 12, 60 gives 60,
        // anything deeper than 60 gives 120.
        for (double scale : { 3.0, 6.0, 12.0, 18.0, 24.0, 36.0, 48.0, 60.0 })
            if (deepest <= scale)
                return scale;
        return 120.0;
    }

    void drawReduction (juce::Graphics& g, const RenderTrace& trace, const Panel& panel)
    {
        const auto& points = trace.gainReduction.getPoints();
        if (points.empty())
            return;

        juce::Path line, area;
        // The shaded area starts at time 0 on the 0 dB edge, follows the readings and returns
        // along that edge, so it fills between 0 dB and the curve.
        area.startNewSubPath (panel.x (0.0), panel.y (0.0));
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& r = points[i];
            // Plots the host meter reading, converted to dB, not the needle.
            const auto p = juce::Point<float> (panel.x (r.timeSeconds), panel.y (gainReductionDecibels (r.hostReading)));
            if (i == 0)
                line.startNewSubPath (p);
            else
                line.lineTo (p);
            area.lineTo (p);
        }
        // The last reading is held flat to the end of the plot.
        const auto end = juce::Point<float> (panel.x (panel.duration), line.getCurrentPosition().y);
        line.lineTo (end);
        area.lineTo (end);
        area.lineTo (panel.x (panel.duration), panel.y (0.0));
        area.closeSubPath();

        g.setColour (reductionColour.withAlpha (0.25f));
        g.fillPath (area);
        g.setColour (reductionColour);
        g.strokePath (line, juce::PathStrokeType (1.5f));
    }

    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area)
    {
        struct Entry
        {
            juce::Colour colour;
            const char* text;
        };
        const Entry entries[] = { { inputColour, "input peak" }, { outputColour, "output peak" },
                                  { inputLoudnessColour, "input loudness" }, { outputLoudnessColour, "output loudness" },
                                  { reductionColour, "gain reduction" } };

        g.setFont (plotFont (14.0f));
        // Entries are placed from the right edge leftwards, visited in reverse so they still read
        // in list order and end flush right; each takes 134 px: 100 for text, 22 for the swatch
        // and its gap, 12 of spacing.
        float x = area.getRight();
        for (auto it = std::rbegin (entries); it != std::rend (entries); ++it)
        {
            const float textWidth = 100.0f;
            x -= textWidth;
            g.setColour (ink);
            g.drawText (it->text, juce::Rectangle<float> (x, area.getY(), textWidth, area.getHeight()), juce::Justification::centredLeft);
            x -= 22.0f;
            g.setColour (it->colour);
            g.fillRect (juce::Rectangle<float> (x, area.getCentreY() - 5.0f, 16.0f, 10.0f));
            x -= 12.0f;
        }
    }
} // namespace

PlotLayout plotLayout (int width, int height)
{
    // Margins of 96 px left, 30 right, 92 top and 68 bottom leave room for value labels, title,
    // legend and time labels. At 1600 by 900 the area is 1474 by 740; the level panel takes 62
    // percent of 706 (740 less the gap), 437.72 px, and the reduction panel the 268.28 px below
    // the 34 px gap.
    const auto area = juce::Rectangle<float> (96.0f, 92.0f, (float) width - 126.0f, (float) height - 160.0f);
    const float gap = 34.0f;
    const float levelHeight = (area.getHeight() - gap) * 0.62f;
    return { area.withHeight (levelHeight), area.withTrimmedTop (levelHeight + gap) };
}

juce::Image drawRenderPlot (const RenderTrace& trace, const juce::String& title, const juce::String& settings, int width, int height)
{
    // RGB without alpha, cleared, then filled with the background colour so the PNG is opaque.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // Time spans the output's length; without a sample rate or any output the plot spans 1 s, so
    // Panel::x never divides by zero.
    const double duration = trace.sampleRate > 0.0 && trace.output.getLength() > 0
                                ? (double) trace.output.getLength() / trace.sampleRate
                                : 1.0;

    g.setColour (ink);
    g.setFont (plotFont (20.0f, true));
    g.drawText (title, juce::Rectangle<int> (24, 10, width - 48, 26), juce::Justification::centredLeft);
    g.setFont (plotFont (15.0f));
    g.drawText (settings, juce::Rectangle<int> (24, 36, width - 48, 20), juce::Justification::centredLeft);

    const auto layout = plotLayout (width, height);
    // Level panel: 0 dBFS at the top, levelFloorDb at the bottom. Reduction panel: 0 dB at the
    // top, deeper reduction drawn lower, down to the chosen scale.
    const Panel levels { layout.levels, duration, 0.0, levelFloorDb };
    const double scale = reductionScale (trace.maximumGainReductionDecibels());
    const Panel reduction { layout.reduction, duration, 0.0, scale };

    drawLegend (g, juce::Rectangle<float> (layout.levels.getX(), 62.0f, layout.levels.getWidth(), 20.0f));

    // One time step serves both panels' grids and the labels below, so they line up.
    const double timeStep = niceStep (duration, 10);
    for (const auto* panel : { &levels, &reduction })
        drawTimeGrid (g, *panel, timeStep);
    drawValueAxis (g, levels, levelStepDb, "Level (dBFS) / loudness (LUFS)");
    drawValueAxis (g, reduction, niceStep (scale, 4), "Gain reduction (dB)");

    drawLevels (g, trace, levels);
    drawLoudness (g, trace.inputLoudness, levels, inputLoudnessColour);
    drawLoudness (g, trace.outputLoudness, levels, outputLoudnessColour);
    drawReduction (g, trace, reduction);

    // Frames are drawn after the data so the traces never cover the panel edges.
    g.setColour (ink);
    for (const auto* panel : { &levels, &reduction })
        g.drawRect (panel->area, 1.0f);

    g.setFont (plotFont (14.0f));
    // Time labels sit only under the reduction panel, with the same tolerance as drawTimeGrid so
    // every grid line gets one.
    for (double t = 0.0; t <= duration + timeStep * 1e-6; t += timeStep)
        g.drawText (tickText (t, timeStep), juce::Rectangle<float> (reduction.x (t) - 40.0f, reduction.area.getBottom() + 4.0f, 80.0f, 16.0f),
                    juce::Justification::centredTop);
    g.setFont (plotFont (15.0f, true));
    g.drawText ("Time (s)", reduction.area.withY (reduction.area.getBottom() + 24.0f).withHeight (20.0f),
                juce::Justification::centred);
    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    // Written to memory; the caller decides where the bytes go.
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}
} // namespace KLV::Render
