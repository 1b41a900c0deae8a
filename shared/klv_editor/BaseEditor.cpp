#include "BaseEditor.h"

#include "BaseProcessor.h"
#include "EditorResources.h"
#include "ProductInfo.h"

namespace KLV
{
/** Watches releases anywhere on the panel, its controls included: a right-button release
    opens the settings menu (the controls ignore the right button, so nothing else changes).
    A release on the About card only closes the card. */
class BaseEditor::HandWatcher final : public juce::MouseListener
{
public:
    explicit HandWatcher (BaseEditor& e) : editor (e) {}

    void mouseUp (const juce::MouseEvent& e) override
    {
        const bool onCard = e.originalComponent == &editor.about || editor.about.isParentOf (e.originalComponent);
        if (e.mods.isRightButtonDown() && ! onCard && editor.onSettingsMenuRequested != nullptr)
            editor.onSettingsMenuRequested();
    }

private:
    BaseEditor& editor;
};

BaseEditor::BaseEditor (BaseProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      handWatcher (std::make_unique<HandWatcher> (*this)),
      readoutHand (readout, [this] (const juce::Component* c) { return isRegisteredControl (c); },
                   [this] (const juce::Component& control) { showReadoutFor (control); })
{
    setOpaque (true);
    // Tab walks through the panel's controls and stays inside the panel.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);

    // The panel image is stored at twice the size it is shown at.
    const auto panel = productImage ("Background_png");
    baseWidth = panel.getWidth() / 2;
    baseHeight = panel.getHeight() / 2 + footerHeight;
    setBounds (0, 0, baseWidth, baseHeight);

    // The panel photograph has no transparent pixels, so nothing behind it needs painting;
    // that also keeps the About card from being painted while it sits behind the panel.
    background.setOpaque (true);
    background.setImage (panel);
    addAndMakeVisible (background);

    bannerButton.setImage (commonImage ("banner_png"), 2);
    bannerButton.setTitle (ProductInfo::makerName());
    bannerButton.setDescription ("Opens the maker's web site");
    bannerButton.onClick = [] { juce::URL (ProductInfo::website()).launchInDefaultBrowser(); };
    bannerButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (bannerButton);

    settingsButton.setImage (commonImage ("settings_png"), 2);
    settingsButton.setTitle ("Settings");
    settingsButton.onClick = [this] {
        if (onSettingsMenuRequested != nullptr)
            onSettingsMenuRequested();
    };
    // The bottom bar comes after the panel's controls in the focus order.
    settingsButton.setExplicitFocusOrder (lastFocusOrder + 2);
    focus.addKeyTaker (settingsButton, &settingsButton);
    addAndMakeVisible (settingsButton);

    presetManager.setExplicitFocusOrder (lastFocusOrder + 1);
    presetManager.getList().setExplicitFocusOrder (lastFocusOrder + 1);
    // The list answers its own keys (the arrows pick, Return opens it).
    focus.addKeyTaker (presetManager.getList(), nullptr);
    addAndMakeVisible (presetManager);

    aboutButton.setBounds (115, 105, 75, 75);
    aboutButton.setTitle ("About");
    aboutButton.onClick = [this] { showAbout(); };
    aboutButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (aboutButton);

    addAndMakeVisible (about);
    about.close();

    // Both stay hidden until the hand or the keyboard is on a control.
    addChildComponent (readout);
    addChildComponent (focus.getMark());
    focus.onKeyboardUse = [this] (juce::Component& holder) { showReadoutForKeys (holder); };
    addMouseListener (handWatcher.get(), true);
    addMouseListener (&readoutHand, true);

    onSettingsMenuRequested = [this] { menu.show(); };

    // One poll for everything the processor changes without telling the editor: the meters,
    // and the program a host picked or a restored state brought back.
    startTimer (meterRefreshMilliseconds);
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
    removeMouseListener (&readoutHand);
    removeMouseListener (handWatcher.get());
}

void BaseEditor::resized()
{
    // The editor keeps its size whatever a host asks for.
    setBounds (0, 0, baseWidth, baseHeight);

    const int panelHeight = baseHeight - footerHeight;
    background.setBounds (0, 0, baseWidth, panelHeight);
    bannerButton.setBounds (2, panelHeight + 2, 171, 27);
    presetManager.setBounds (baseWidth - 500, baseHeight - 28, 120, 20);
    settingsButton.setBounds (baseWidth - 46, baseHeight - 28, 23, 27);
    about.setBounds (0, 0, baseWidth, panelHeight);
}

void BaseEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

bool BaseEditor::keyPressed (const juce::KeyPress& key)
{
    // The panel itself has the focus: the keys are the host's until Tab hands them over.
    return focus.answerPanelKey (key);
}

void BaseEditor::showAbout()
{
    readout.hideNow();
    about.open();
}

void BaseEditor::showReadoutForKeys (juce::Component& holder)
{
    if (isRegisteredControl (&holder))
    {
        showReadoutFor (holder);
        readout.hideSoon();
    }
}

//==============================================================================
bool BaseEditor::isRegisteredControl (const juce::Component* component) const
{
    if (component == nullptr || component->getParentComponent() != this)
        return false;
    const auto has = [component] (const auto& list) {
        for (auto* control : list)
            if (control == component)
                return true;
        return false;
    };
    return has (knobs) || has (toggles) || has (threeWaySwitches);
}

void BaseEditor::setReadoutWords (const juce::Component& control, const juce::StringArray& words)
{
    readoutWords[&control] = words;
}

juce::String BaseEditor::getReadoutText (const juce::Component& control) const
{
    auto* parameter = processor.parameterState.getParameter (control.getComponentID());
    if (parameter == nullptr)
        return {};

    if (const auto words = readoutWords.find (&control); words != readoutWords.end())
    {
        const auto& range = parameter->getNormalisableRange();
        const int index = juce::roundToInt (range.convertFrom0to1 (parameter->getValue()) - range.start);
        return words->second[index];
    }
    return control.getTitle().toUpperCase() + " " + parameter->getCurrentValueAsText();
}

void BaseEditor::showReadoutFor (const juce::Component& control)
{
    if (about.isOpen())
        return;

    // The readout goes in the bottom bar, below the control where the bar is free: there it
    // covers none of the panel's lettering, meters or controls.
    const juce::Array<juce::Rectangle<int>> barItems { bannerButton.getBounds(), presetManager.getBounds(),
                                                       settingsButton.getBounds() };
    readout.show (getReadoutText (control), control.getBounds(), { 0, baseHeight - footerHeight, baseWidth, footerHeight },
                  barItems);
}

//==============================================================================
juce::RangedAudioParameter& BaseEditor::bindTo (juce::Component& control, AnswersKeys& keys, int parameterIndex)
{
    const auto& id = processor.getParameterId (parameterIndex);
    auto* parameter = processor.parameterState.getParameter (id);
    jassert (parameter != nullptr); // a control for a parameter the product never created

    addAndMakeVisible (control);
    control.setComponentID (id);
    // Tab reaches the controls from left to right across the panel.
    control.setExplicitFocusOrder (1 + control.getX());
    focus.addKeyTaker (control, &keys);
    // Screen readers hear the parameter's name unless the product gave a better one.
    if (control.getTitle().isEmpty())
        control.setTitle (parameter->getName (64));
    return *parameter;
}

void BaseEditor::addKnob (Knob* knob, int parameterIndex)
{
    knobs.add (knob);
    bindTo (*knob, *knob, parameterIndex);
    knobAttachments.add (new SliderAttachment (processor.parameterState, knob->getComponentID(), *knob));
}

void BaseEditor::addToggle (Toggle* toggle, int parameterIndex)
{
    toggles.add (toggle);
    auto& parameter = bindTo (*toggle, *toggle, parameterIndex);
    toggleAttachments.add (new ButtonAttachment (processor.parameterState, toggle->getComponentID(), *toggle));
    toggle->stateText = [&parameter] { return parameter.getCurrentValueAsText(); };
}

void BaseEditor::addThreeWaySwitch (ThreeWaySwitch* threeWaySwitch, int parameterIndex)
{
    threeWaySwitches.add (threeWaySwitch);
    bindTo (*threeWaySwitch, *threeWaySwitch, parameterIndex);
    switchAttachments.add (new SliderAttachment (processor.parameterState, threeWaySwitch->getComponentID(), *threeWaySwitch));
}

void BaseEditor::addMeter (Meter* meter, int meterIndex)
{
    addAndMakeVisible (meter);
    auto& slot = meters[meterIndex];
    if (slot.get() != meter)
        slot.reset (meter);
}

void BaseEditor::addClipLamp (ClipLamp* lamp, int meterIndex)
{
    addAndMakeVisible (lamp);
    auto& slot = clipLamps[meterIndex];
    if (slot.get() != lamp)
        slot.reset (lamp);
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
    if (auto* dsp = processor.getDsp())
        refreshMeters ([dsp] (int meterIndex) { return dsp->getMeterValue (meterIndex); });
}

void BaseEditor::refreshMeters (const std::function<double (int)>& meterValue)
{
    for (auto& [meterIndex, meter] : meters)
        meter->setValue (meterValue (meterIndex));
    for (auto& [meterIndex, lamp] : clipLamps)
        lamp->showLevel (meterValue (meterIndex));
}

void BaseEditor::timerCallback()
{
    refreshMeters();
    presetManager.refresh();
}
} // namespace KLV
