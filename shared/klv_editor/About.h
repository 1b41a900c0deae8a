#pragma once

#include "FocusHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KLV
{
/** The product information card. It always covers the panel area and is opened and closed
    only by its stacking order: in front of everything to open, behind the opaque panel image
    to close. While open it holds what lies beneath: it covers every control from the mouse,
    and it holds the panel's keyboard focus, which neither Tab nor a press on the bar below can
    take past it. A mouse release on the card, or Escape, closes it. */
class About : public juce::Component
{
public:
    explicit About (FocusHome& focus);
    ~About() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    /** Escape closes the card, Tab and Shift-Tab stay on it, other keys go on to the host. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Brings the card in front of everything with keyboard focus. */
    void open();
    /** Sends the card behind every other child of the editor; the panel takes back the
        keyboard focus the card held. */
    void close();
    /** True while the card is the editor's frontmost child. */
    bool isOpen() const;

    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    const juce::String& getVersionText() const noexcept { return versionText; }

private:
    FocusHome& focus;
    juce::Label versionLabel;
    juce::ImageComponent aboutImage { "AboutBackground" };
    const juce::String versionText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};
} // namespace KLV
