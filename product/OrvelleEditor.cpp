#include "OrvelleEditor.h"

#include "NeedleMeter.h"
#include "OrvelleParameters.h"

namespace KLV
{
namespace
{
    constexpr int needleMeterIndex = 0;
    constexpr int knobFrames = 101;

    template <typename Control>
    Control* titled (Control* control, const char* title)
    {
        control->setTitle (title);
        return control;
    }

    NeedleMeter* makeNeedle()
    {
        auto* needle = new NeedleMeter();
        needle->setBounds (368, 38, 196, 109);
        needle->setTitle ("VU meter");
        return needle;
    }
} // namespace

OrvelleEditor::OrvelleEditor (BaseProcessor& p) : BaseEditor (p)
{
    // In stacking order, each above the one before.
    const juce::StringArray powerWords { "POWER OFF", "POWER ON" };
    auto* lamp = new Toggle ("Power_png", { 54, 75, 70, 81 });
    lamp->inverted = true;
    lamp->setDescription ("Power lamp");
    addToggle (lamp, powerParameter);
    setReadoutWords (*lamp, powerWords);
    auto* powerSwitch = new Toggle ("PowerSwitch_png", { 128, 55, 75, 130 });
    addToggle (powerSwitch, powerParameter);
    setReadoutWords (*powerSwitch, powerWords);
    addKnob (new Knob ("KnobGain_png", knobFrames, { 185, 37, 154, 162 }), gainParameter);
    addKnob (titled (new Knob ("KnobPeakReduction_png", knobFrames, { 595, 38, 154, 162 }), "Peak Reduction"),
             peakReductionParameter);
    auto* modeSwitch = new Toggle ("CompSwitch_png", { 740, 55, 75, 130 });
    addToggle (modeSwitch, modeParameter);
    setReadoutWords (*modeSwitch, { "COMP", "LIMIT" });
    addMeter (makeNeedle(), needleMeterIndex);
    auto* sourceSwitch = titled (new ThreeWaySwitch ("VUSwitch_png", { 810, 55, 75, 130 }, 3, true), "Meter Source");
    addThreeWaySwitch (sourceSwitch, vuLevelParameter);
    // The meter source in the words of the panel's lettering, by choice index.
    setReadoutWords (*sourceSwitch, { "VU: OUT", "VU: GR", "VU: IN" });

    // The logo hot spot and the version line of the About card.
    aboutButton.setBounds (425, 159, 81, 81);
    about.getVersionLabel().setTopLeftPosition (575, 55);

    // The user's knob mode, knob sensitivity and interface size, or the defaults.
    menu.loadSettings();
}

OrvelleEditor::~OrvelleEditor() = default;

} // namespace KLV
