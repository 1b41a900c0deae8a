#pragma once

#include "About.h"
#include "ClipLamp.h"
#include "FocusHome.h"
#include "ImageButton.h"
#include "Knob.h"
#include "Menu.h"
#include "MenuOwner.h"
#include "Meter.h"
#include "PresetManager.h"
#include "ReadoutHand.h"
#include "ThreeWaySwitch.h"
#include "Toggle.h"
#include "TransparentButton.h"
#include "ValueReadout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>

namespace KLV
{
class BaseProcessor;

/** The maker's editor shell: a fixed-size window with the product's panel image above a black
    bottom bar holding the maker's banner and a settings button; a registry that binds image
    controls to parameters by parameter index and meters to the engine's meter values; the
    refresh timer that feeds the meters and clip lamps; the program list; the value readout;
    the keyboard's focus, in a home of its own; and the About card. The product derives from it
    and only registers its controls. The shell never scales itself: the interface size is the
    framework's desktop-wide scale factor. */
class BaseEditor : public juce::AudioProcessorEditor, public MenuOwner, private juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    static constexpr int meterRefreshMilliseconds = 41;

    explicit BaseEditor (BaseProcessor&);
    ~BaseEditor() override;

    /** Registration: the editor takes ownership, shows the control above everything added
        before, gives it the parameter's ID as component ID and binds it with an attachment. */
    void addKnob (Knob* knob, int parameterIndex);
    void addToggle (Toggle* toggle, int parameterIndex);
    void addThreeWaySwitch (ThreeWaySwitch* threeWaySwitch, int parameterIndex);
    /** Takes ownership of the meter, shows it and starts the refresh timer if it is not running.
        A meter registered under an index already in use replaces (and deletes) the earlier one. */
    void addMeter (Meter* meter, int meterIndex);
    /** Takes ownership of the lamp, shows it and starts the refresh timer if it is not running;
        the lamp lights while the engine's value for the meter index is at full scale. */
    void addClipLamp (ClipLamp* lamp, int meterIndex);

    /** The readout's words for a control bound to a choice parameter, one per choice index
        ("COMP", "LIMIT"); without them the readout shows the control's title in capitals and
        the parameter's text ("GAIN 6.70"). */
    void setReadoutWords (const juce::Component& control, const juce::StringArray& words);
    /** What the readout shows for a registered control now. */
    juce::String getReadoutText (const juce::Component& control) const;
    /** Shows the value readout for a registered control, in the bottom bar below it (not
        while the About card is open). */
    void showReadoutFor (const juce::Component& control);

    int getControlParameterIndex (juce::Component&) override;

    /** Hands every registered meter and clip lamp the engine's value for its index; the timer
        does this every 41 ms. */
    void refreshMeters();
    /** The same step with the meter values from elsewhere, by meter index. */
    void refreshMeters (const std::function<double (int)>& meterValue);
    /** Whether the 41 ms poll of the meters and the program list runs. */
    bool isPolling() const noexcept { return isTimerRunning(); }

    /** What the settings button and a right-button release anywhere on the panel (on a
        control too) do: open the settings menu. */
    std::function<void()> onSettingsMenuRequested;

    /** Brings the About card to the front (the logo hot spot; the menu's "About..." entry). */
    void showAbout() override;

    // What the settings menu acts on.
    BaseProcessor& getMenuProcessor() override { return processor; }
    juce::Component& getMenuComponent() override { return *this; }
    juce::Array<juce::Slider*> getMenuKnobs() override;
    juce::Array<juce::Button*> getMenuToggles() override;
    juce::Array<juce::Slider*> getMenuSwitches() override;

    Menu& getMenu() noexcept { return menu; }
    About& getAbout() noexcept { return about; }
    PresetManager& getPresetManager() noexcept { return presetManager; }
    ValueReadout& getReadout() noexcept { return readout; }
    FocusHome& getFocus() noexcept { return focus; }
    FocusMark& getFocusMark() noexcept { return focus.getMark(); }

    const juce::OwnedArray<Knob>& getKnobs() const noexcept { return knobs; }
    const juce::OwnedArray<Toggle>& getToggles() const noexcept { return toggles; }
    const juce::OwnedArray<ThreeWaySwitch>& getThreeWaySwitches() const noexcept { return threeWaySwitches; }
    BaseProcessor& getProcessor() const noexcept { return processor; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** The panel's controls take focus orders from 1 up to this; the bottom bar follows. */
    static constexpr int lastFocusOrder = 10000;

protected:
    // The framework's editor keeps the same object as its plain processor type; this is the
    // maker's base, under the name the menu and the preset export read.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    BaseProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    const int footerHeight = 29;
    int baseWidth = 0;
    int baseHeight = 0;

    // Before everything it hands the keys to, so it outlives them.
    FocusHome focus { *this };
    juce::ImageComponent background { {} };
    ImageButton settingsButton;
    TransparentButton aboutButton { "TransparentButton" };
    ImageButton bannerButton;
    About about { focus };
    // The user's preferences and the settings popup; the product editor reads the settings
    // file through it once its controls are registered.
    Menu menu { *this };
    // The factory programs, in the bottom bar.
    PresetManager presetManager { processor };
    ValueReadout readout;

private:
    void timerCallback() override;
    juce::RangedAudioParameter& bindTo (juce::Component& control, AnswersKeys& keys, int parameterIndex);
    bool isRegisteredControl (const juce::Component* component) const;
    void showReadoutForKeys (juce::Component& holder);

    class HandWatcher;
    std::unique_ptr<HandWatcher> handWatcher;
    ReadoutHand readoutHand;
    std::map<const juce::Component*, juce::StringArray> readoutWords;

    // Each attachment list follows its control list, so attachments go before their controls.
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<SliderAttachment> knobAttachments;
    juce::OwnedArray<Toggle> toggles;
    juce::OwnedArray<ButtonAttachment> toggleAttachments;
    std::map<int, std::unique_ptr<Meter>> meters;
    juce::OwnedArray<ThreeWaySwitch> threeWaySwitches;
    juce::OwnedArray<SliderAttachment> switchAttachments;
    std::map<int, std::unique_ptr<ClipLamp>> clipLamps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseEditor)
};
} // namespace KLV
