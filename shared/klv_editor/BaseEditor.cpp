#include "BaseEditor.h"

#include "BaseProcessor.h"
#include "EditorResources.h"

namespace KLV
{
BaseEditor::BaseEditor (BaseProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    setOpaque (true);

    // The panel image is stored at twice the size it is shown at.
    const auto panel = productImage ("Background_png");
    baseWidth = panel.getWidth() / 2;
    baseHeight = panel.getHeight() / 2 + footerHeight;
    setBounds (0, 0, baseWidth, baseHeight);

    // The panel photograph has no transparent pixels, so nothing behind it needs painting;
    // that also keeps the About card from being painted while it sits behind the panel.
    background.setOpaque (true);
    background.setImage (panel);
    background.addMouseListener (this, false);
    addAndMakeVisible (background);

    bannerButton.setImage (commonImage ("banner_png"), 2);
    bannerButton.setTitle (JucePlugin_Manufacturer);
    bannerButton.setDescription ("Opens the maker's web site");
    bannerButton.onClick = [] { juce::URL (JucePlugin_ManufacturerWebsite).launchInDefaultBrowser(); };
    addAndMakeVisible (bannerButton);

    settingsButton.setImage (commonImage ("settings_png"), 2);
    settingsButton.setTitle ("Settings");
    settingsButton.onClick = [this] {
        if (onSettingsMenuRequested != nullptr)
            onSettingsMenuRequested();
    };
    addAndMakeVisible (settingsButton);

    aboutButton.setBounds (115, 105, 75, 75);
    aboutButton.setTitle ("About");
    aboutButton.onClick = [this] { showAbout(); };
    addAndMakeVisible (aboutButton);

    addAndMakeVisible (about);
    about.close();

    onSettingsMenuRequested = [this] { menu.show(); };
}

namespace
{
    template <typename Base, typename Control>
    juce::Array<Base*> asArrayOf (const juce::OwnedArray<Control>& controls)
    {
        juce::Array<Base*> result;
        for (auto* control : controls)
            result.add (control);
        return result;
    }
} // namespace

juce::Array<juce::Slider*> BaseEditor::getMenuKnobs() { return asArrayOf<juce::Slider> (knobs); }
juce::Array<juce::Button*> BaseEditor::getMenuToggles() { return asArrayOf<juce::Button> (toggles); }
juce::Array<juce::Slider*> BaseEditor::getMenuSwitches() { return asArrayOf<juce::Slider> (threeWaySwitches); }

BaseEditor::~BaseEditor()
{
    stopTimer();
    background.removeMouseListener (this);
}

void BaseEditor::resized()
{
    // The editor keeps its size whatever a host asks for.
    setBounds (0, 0, baseWidth, baseHeight);

    const int panelHeight = baseHeight - footerHeight;
    background.setBounds (0, 0, baseWidth, panelHeight);
    bannerButton.setBounds (2, panelHeight + 2, 171, 27);
    settingsButton.setBounds (baseWidth - 46, baseHeight - 28, 23, 27);
    about.setBounds (0, 0, baseWidth, panelHeight);
}

void BaseEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void BaseEditor::mouseUp (const juce::MouseEvent& e)
{
    // Releases on the panel image and on the empty bottom bar arrive here; the controls and
    // buttons keep theirs.
    if (e.mods.isRightButtonDown() && onSettingsMenuRequested != nullptr)
        onSettingsMenuRequested();
}

//==============================================================================
juce::RangedAudioParameter& BaseEditor::bindTo (juce::Component& control, int parameterIndex)
{
    const auto& id = processor.getParameterId (parameterIndex);
    auto* parameter = processor.parameterState.getParameter (id);
    jassert (parameter != nullptr); // a control for a parameter the product never created

    addAndMakeVisible (control);
    control.setComponentID (id);
    // Screen readers hear the parameter's name unless the product gave a better one.
    if (control.getTitle().isEmpty())
        control.setTitle (parameter->getName (64));
    return *parameter;
}

void BaseEditor::addKnob (Knob* knob, int parameterIndex)
{
    knobs.add (knob);
    bindTo (*knob, parameterIndex);
    knobAttachments.add (new SliderAttachment (processor.parameterState, knob->getComponentID(), *knob));
}

void BaseEditor::addToggle (Toggle* toggle, int parameterIndex)
{
    toggles.add (toggle);
    auto& parameter = bindTo (*toggle, parameterIndex);
    toggleAttachments.add (new ButtonAttachment (processor.parameterState, toggle->getComponentID(), *toggle));
    toggle->stateText = [&parameter] { return parameter.getCurrentValueAsText(); };
}

void BaseEditor::addThreeWaySwitch (ThreeWaySwitch* threeWaySwitch, int parameterIndex)
{
    threeWaySwitches.add (threeWaySwitch);
    bindTo (*threeWaySwitch, parameterIndex);
    switchAttachments.add (new SliderAttachment (processor.parameterState, threeWaySwitch->getComponentID(), *threeWaySwitch));
}

void BaseEditor::addMeter (Meter* meter, int meterIndex)
{
    addAndMakeVisible (meter);
    auto& slot = meters[meterIndex];
    if (slot.get() != meter)
        slot.reset (meter);

    if (! isTimerRunning())
        startTimer (meterRefreshMilliseconds);
}

int BaseEditor::getControlParameterIndex (juce::Component& component)
{
    const auto id = component.getComponentID();
    if (id.isEmpty())
        return -1;
    if (auto* parameter = processor.parameterState.getParameter (id))
        return parameter->getParameterIndex();
    return -1;
}

//==============================================================================
void BaseEditor::refreshMeters()
{
    auto* dsp = processor.getDsp();
    if (dsp == nullptr)
        return;

    for (auto& [meterIndex, meter] : meters)
        meter->setValue (dsp->getMeterValue (meterIndex));
}

void BaseEditor::timerCallback()
{
    refreshMeters();
}
} // namespace KLV
