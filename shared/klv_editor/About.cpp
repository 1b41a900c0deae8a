#include "About.h"

#include "EditorResources.h"
#include "ProductInfo.h"

namespace KLV
{
About::About (FocusHome& focusHome)
    : juce::Component ("About"),
      focus (focusHome),
      versionText (ProductInfo::versionLine())
{
    setOpaque (true);

    aboutImage.setImage (productImage ("About_png"));
    aboutImage.addMouseListener (this, false);
    addAndMakeVisible (aboutImage);

    // The label is as wide as the text measured one size larger than it is set, so it never
    // cuts the text off.
    const auto typeface = commonTypeface ("source_sans_pro_otf");
    const auto options = typeface != nullptr ? juce::FontOptions (typeface) : juce::FontOptions();
    const juce::Font measureFont (options.withHeight (16.0f));
    const int width = (int) std::ceil (juce::GlyphArrangement::getStringWidth (measureFont, versionText));
    versionLabel.setSize (width, 14);
    versionLabel.setText (versionText, juce::dontSendNotification);
    versionLabel.setFont (juce::Font (options.withHeight (14.0f)));
    addAndMakeVisible (versionLabel);
}

About::~About()
{
    aboutImage.removeMouseListener (this);
}

void About::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void About::resized()
{
    aboutImage.setBounds (getLocalBounds());
    versionLabel.setTopLeftPosition (getWidth() - versionLabel.getWidth() - 115, 115);
}

void About::mouseUp (const juce::MouseEvent&)
{
    close();
}

bool About::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        close();
        return true;
    }
    // Every Tab stays here, with or without Ctrl, Alt or Meta: the window would move the focus
    // to a control beneath, or the panel would let go of the keys and Escape could no longer
    // close the card. Any other key goes on to the host (no control is on its way there), so
    // its shortcuts keep working while the card is open.
    return key.isKeyCode (juce::KeyPress::tabKey);
}

void About::open()
{
    focus.coverWith (this);
    // Screen readers and the keyboard reach the card only while it can be seen.
    setAccessible (true);
    setWantsKeyboardFocus (true);
    toFront (true);
}

void About::close()
{
    const bool hadFocus = hasKeyboardFocus (true);
    setAccessible (false);
    setWantsKeyboardFocus (false);
    toBack();

    focus.coverWith (nullptr);
    if (hadFocus)
        focus.giveBack();
}

bool About::isOpen() const
{
    const auto* parent = getParentComponent();
    return parent != nullptr && parent->getIndexOfChildComponent (this) == parent->getNumChildComponents() - 1;
}
} // namespace KLV
