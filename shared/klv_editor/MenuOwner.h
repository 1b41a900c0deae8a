#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
class BaseProcessor;

/** What the settings menu acts on: the editor that owns it. The menu sets the drag style and
    distance of the knobs, brings the About card to the front, reports on the processor and
    exports the positions of the registered controls. */
class MenuOwner
{
public:
    virtual ~MenuOwner() = default;

    /** The processor the editor shows. */
    virtual BaseProcessor& getMenuProcessor() = 0;
    /** The component message boxes belong to (the editor itself). */
    virtual juce::Component& getMenuComponent() = 0;
    /** The registered knobs, in registration order. */
    virtual juce::Array<juce::Slider*> getMenuKnobs() = 0;
    /** The registered toggles, in registration order. */
    virtual juce::Array<juce::Button*> getMenuToggles() = 0;
    /** The registered multi-position switches, in registration order. */
    virtual juce::Array<juce::Slider*> getMenuSwitches() = 0;
    /** Brings the About card to the front with keyboard focus. */
    virtual void showAbout() = 0;
};
} // namespace KLV
