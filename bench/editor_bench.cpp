// What painting the editor costs: the whole window (with and without GAIN's value readout
// showing), and the area one needle movement repaints.
#include "NeedleMeter.h"
#include "OrvelleEditor.h"
#include "OrvelleProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct PaintedEditor
{
    explicit PaintedEditor (float scaleIn)
        : scale (scaleIn),
          image (juce::Image::RGB, juce::roundToInt ((float) editor.getWidth() * scale),
                 juce::roundToInt ((float) editor.getHeight() * scale), true)
    {
        for (auto* child : editor.getChildren())
            if (auto* meter = dynamic_cast<KLV::NeedleMeter*> (child))
                needle = meter;
    }

    /** Paints the editor as its window does for a dirty area (the whole window when empty). */
    void paint (juce::Rectangle<int> dirty = {})
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (! dirty.isEmpty())
            g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, true);
    }

    KLV::OrvelleProcessor processor;
    KLV::OrvelleEditor editor { processor };
    float scale;
    juce::Image image;
    KLV::NeedleMeter* needle = nullptr;
};

void paintWholeEditor (benchmark::State& state)
{
    PaintedEditor painted ((float) state.range (0));
    if (state.range (1) != 0)
        painted.editor.showReadoutFor (*painted.editor.getKnobs()[0]);
    for (auto _ : state)
        painted.paint();
}

void paintNeedleMovement (benchmark::State& state)
{
    PaintedEditor painted ((float) state.range (0));
    double value = 0.3;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.3 : 0.7; // a new value every time, as a moving needle gets
        painted.needle->setValue (value);
        painted.paint (painted.needle->getBounds());
    }
}
} // namespace

BENCHMARK (paintWholeEditor)
    ->ArgNames ({ "scale", "readout" })
    ->ArgsProduct ({ { 1, 2 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (paintNeedleMovement)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
