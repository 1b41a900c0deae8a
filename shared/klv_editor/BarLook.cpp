/*
 * Builds the look of the bottom bar's program list and its popup. A LookAndFeel_V4 subclass sets
 * its colours once in its constructor, draws the box's frame and arrow itself, and takes every
 * font from one typeface it loads when the look is made. createBarLook hands each caller a new
 * instance that the caller owns. makerFont loads the typeface from the common resources on each
 * call and falls back to the default face when it is missing.
 */
#include "BarLook.h"

#include "EditorResources.h"

namespace KLV
{
namespace
{
    const juce::Colour barText { 0xffd0d0d0 };
    const juce::Colour barFrame { 0xff4a4a4a };
    const juce::Colour barHighlight { 0xff333333 };

    class BarLook final : public juce::LookAndFeel_V4
    {
    public:
        BarLook()
        {
            setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
            setColour (juce::ComboBox::outlineColourId, barFrame);
            setColour (juce::ComboBox::textColourId, barText);
            setColour (juce::ComboBox::arrowColourId, barText.withAlpha (0.7f));
            setColour (juce::ComboBox::focusedOutlineColourId, barText);
            setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0c0c0c));
            setColour (juce::PopupMenu::textColourId, barText);
            setColour (juce::PopupMenu::highlightedBackgroundColourId, barHighlight);
            setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
        }

        juce::Font getComboBoxFont (juce::ComboBox& box) override
        {
            // The text is 80% of the box's height, capped at 15: a 20-pixel box gets 15, a
            // 15-pixel box gets 12.
            return font.withHeight (juce::jmin (15.0f, (float) box.getHeight() * 0.8f));
        }

        juce::Font getPopupMenuFont() override { return font; }

        void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box) override
        {
            const auto bounds = juce::Rectangle<int> (width, height).toFloat().reduced (0.5f);
            g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
            g.fillRoundedRectangle (bounds, 2.0f);
            // Asking about the box alone, not its label, the frame turns the text colour only
            // while the box itself holds keyboard focus, which shows where Tab landed.
            g.setColour (box.findColour (box.hasKeyboardFocus (false) ? juce::ComboBox::focusedOutlineColourId
                                                                       : juce::ComboBox::outlineColourId));
            g.drawRoundedRectangle (bounds, 2.0f, 1.0f);

            // A small downward triangle at the right.
            const auto arrowArea = juce::Rectangle<float> ((float) width - 16.0f, 0.0f, 10.0f, (float) height);
            juce::Path arrow;
            // The triangle spans 10 pixels, from 2 above the centre to 3 below it, ending 6 pixels
            // from the right edge.
            arrow.addTriangle (arrowArea.getX(), arrowArea.getCentreY() - 2.0f, arrowArea.getRight(),
                               arrowArea.getCentreY() - 2.0f, arrowArea.getCentreX(), arrowArea.getCentreY() + 3.0f);
            g.setColour (box.findColour (juce::ComboBox::arrowColourId));
            g.fillPath (arrow);
        }

        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
        {
            // The label runs from x = 2 to width − 16, stopping exactly where the arrow's area
            // begins, so text never runs under the arrow.
            label.setBounds (2, 1, box.getWidth() - 18, box.getHeight() - 2);
            label.setFont (getComboBoxFont (box));
        }

    private:
        // The font is made once per look, so the typeface resource is not loaded again for every
        // box or menu drawn.
        const juce::Font font = makerFont (15.0f);
    };
} // namespace

std::unique_ptr<juce::LookAndFeel> createBarLook()
{
    return std::make_unique<BarLook>();
}

juce::Font makerFont (float height)
{
    const auto typeface = commonTypeface ("source_sans_pro_otf");
    // A missing resource gives a null typeface, and then the default options are used.
    const auto options = typeface != nullptr ? juce::FontOptions (typeface) : juce::FontOptions();
    return juce::Font (options.withHeight (height));
}
} // namespace KLV
