/*
 * Checks that the panel, put in a framework DocumentWindow as the standalone does, keeps a fixed
 * size and stays on its screen. The first test goes through several global scales, reads the
 * window's X size hints through readSizeLimits, and expects the smallest and largest sizes to
 * equal the window's size in physical pixels. The second test places a window near the right edge
 * of the primary display, picks the L interface size, and checks that the window still lies inside
 * the display's user area.
 */
#include "EditorFixture.h"
#include "WindowSizeHints.h"

namespace KLV::Testing
{
namespace
{
    using PanelWindow = EditorFixture;
} // namespace

// The standalone shows the panel in a window of the framework's that the user may not resize;
// a window manager may shrink it only as far as the window's size hints allow.
TEST_F (PanelWindow, AWindowHoldingThePanelKeepsItsSizeAtEveryInterfaceSize)
{
    // Each scale gets a fresh window, so the scales above and below 1 each have their rounding
    // checked.
    for (const float scale : { 1.0f, 1.1f, 0.8f })
    {
        SCOPED_TRACE (scale);
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        juce::DocumentWindow window ("Orvelle", juce::Colours::black,
                                     juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
        // The content is non-owned, so the fixture's editor outlives the window, and `true` sizes
        // the window to fit it.
        window.setContentNonOwned (editor.get(), true);
        window.setResizable (false, false);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        window.setTopLeftPosition (40, 30); // a move writes the hints again

        // getWidth is in logical units, but size hints are in physical pixels: a window 1000 wide
        // at scale 0.8 expects hints of 800.
        const int width = juce::roundToInt ((float) window.getWidth() * scale);
        const int height = juce::roundToInt ((float) window.getHeight() * scale);
        std::optional<SizeLimits> limits;
        // The hints reach the server some time after the move, so the hints are read again until
        // the smallest and largest widths agree.
        EXPECT_TRUE (waitUntil ([&] {
            limits = readSizeLimits ((unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
            return limits.has_value() && limits->minWidth == limits->maxWidth;
        }));
        ASSERT_TRUE (limits.has_value()) << "the window manager may resize it";
        EXPECT_NEAR (limits->minWidth, width, 1);
        EXPECT_NEAR (limits->maxWidth, width, 1);
        EXPECT_NEAR (limits->minHeight, height, 1);
        EXPECT_NEAR (limits->maxHeight, height, 1);

        // Detached so the editor can go into the next pass's window.
        window.clearContentComponent();
    }
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}
} // namespace KLV::Testing

namespace KLV::Testing
{
TEST_F (PanelWindow, ALargerInterfaceSizeKeepsTheStandalonesWindowOnItsScreen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    juce::DocumentWindow window ("Orvelle", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setContentNonOwned (editor.get(), true);
    // Ten pixels from the right edge, so a wider window could only stay on screen if it were
    // moved.
    window.setTopLeftPosition (display->userArea.getRight() - window.getWidth() - 10, 20);
    window.setVisible (true);

    editor->getMenu().handleChoice (Menu::uiSizeL);

    // Read again after the choice, because display areas are given in logical units and change
    // with the global scale.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (screen.contains (window.getBounds())) << window.getBounds().toString() << " on " << screen.toString();
    window.clearContentComponent();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    // The size choice is written to the settings file, which every new editor reads.
    juce::File (editor->getMenu().getSettingsPath()).deleteFile();
}
} // namespace KLV::Testing
