// Renders the real product editor of a real processor into PNG files, as a user would see it.
#include "OrvelleEditor.h"
#include "OrvelleProcessor.h"
#include "common/QuietXErrors.h"

#include <cmath>
#include <functional>
#include <iostream>

// The framework's own step of its message loop: hands out one pending message, or returns
// when none is waiting. Driving it directly lets this tool run the loop more than once.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// Feeds both channels the same 1 kHz sine, with its phase carried across blocks. The block count
// rounds down, so 0.1 s at 48 kHz gives 4800 / 512 = 9 whole blocks.
void processTone (KLV::OrvelleProcessor& processor, float amplitude, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * sampleRate / blockSize);
    double phase = 0.0;
    // Phase step per sample: 2π·1000 / 48000 ≈ 0.1309 rad.
    const double step = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, phase += step)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, amplitude * (float) std::sin (phase));
        processor.processBlock (block, midi);
    }
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    // A FileOutputStream on an existing file writes after its old contents, so the file is removed
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool written = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << " (" << image.getWidth()
              << " x " << image.getHeight() << ")\n";
    return written;
}

void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // Sleeping 2 ms when no message is waiting keeps the loop from spinning until the deadline.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

/** The editor of a fresh processor in a window at the screen's corner, as the user sees it. */
struct EditorOnScreen
{
    EditorOnScreen()
    {
        // Preparing and running a tenth of a second of silence gives the meters a current value
        // before the window appears.
        processor.prepareToPlay (sampleRate, blockSize);
        processTone (processor, 0.0f, 0.1);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        editor.refreshMeters();
    }

    /** A mouse event as the window hands it to the editor. */
    void mouse (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        // Each event is stamped one second after the last, so the timestamps handed to the peer
        // strictly increase.
        eventTime += 1000;
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                            juce::MouseInputSource::defaultPressure, 0.0f, eventTime);
    }

    KLV::OrvelleProcessor processor;
    KLV::OrvelleEditor editor { processor };
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

/** GAIN in the middle of a drag, with its value readout showing. */
bool shootGainDrag (const juce::File& file)
{
    EditorOnScreen screen;
    const juce::Point<float> gain { 262, 118 };
    // Press GAIN, drag it 50 and then 95 pixels to the right with the button held, and photograph
    // before releasing, so the readout is still up.
    screen.mouse (gain, juce::ModifierKeys::leftButtonModifier);
    screen.mouse (gain + juce::Point<float> (50, 0), juce::ModifierKeys::leftButtonModifier);
    screen.mouse (gain + juce::Point<float> (95, 0), juce::ModifierKeys::leftButtonModifier);
    const bool written = writePng (file, screen.editor.createComponentSnapshot (screen.editor.getLocalBounds()));
    // Releasing after the snapshot ends the drag before the editor is destroyed.
    screen.mouse (gain + juce::Point<float> (95, 0), {});
    return written;
}

/** The editor on screen with a popup open, as the user sees it: the settings menu from the
    gear, or the program list. */
bool shootPopup (const juce::File& file, const std::function<void (KLV::OrvelleEditor&)>& openPopup)
{
    EditorOnScreen screen;
    auto& editor = screen.editor;
    openPopup (editor);
    // The popup is opened asynchronously, so the message loop must run before its window exists.
    runMessagesFor (150);

    // Once the popup window is up, photograph it over the editor.
    bool written = false;
    {
        juce::Component* popup = nullptr;
        // The popup is taken to be the last visible desktop component that is not the editor.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &editor && c->isVisible())
                popup = c;

        if (popup != nullptr)
        {
            const auto menuArea = popup->getScreenBounds();
            // The popup may reach outside the editor, so the canvas covers both and each snapshot
            // is placed by its offset from the canvas's top-left corner.
            const auto canvas = editor.getScreenBounds().getUnion (menuArea);
            juce::Image image (juce::Image::RGB, canvas.getWidth(), canvas.getHeight(), true);
            {
                juce::Graphics g (image);
                // Black fills whatever neither window covers.
                g.fillAll (juce::Colours::black);
                g.drawImageAt (editor.createComponentSnapshot (editor.getLocalBounds()),
                               editor.getScreenX() - canvas.getX(), editor.getScreenY() - canvas.getY());
                g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()),
                               menuArea.getX() - canvas.getX(), menuArea.getY() - canvas.getY());
            }
            written = writePng (file, image);
        }
        else
        {
            std::cout << "could not open the popup for " << file.getFullPathName() << "\n";
        }
    }
    // Closing the menu and letting its messages run removes the popup before the editor it belongs
    // to goes away.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessagesFor (50);
    return written;
}

void openSettingsMenu (KLV::OrvelleEditor& editor)
{
    // The gear sits in the editor's bottom-right 29 by 29 pixels, and the area is converted to
    // screen coordinates because the menu is placed on screen.
    const auto gear = editor.localAreaToGlobal (juce::Rectangle<int> (editor.getWidth() - 29, editor.getHeight() - 29, 29, 29));
    editor.getMenu().createPopup().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (gear));
}

// Builds a fresh processor and lets setUp change it before the editor is made, so the editor is
// built on the state setUp left. Then it photographs the editor at the given scale without putting
// it on screen.
bool shoot (const juce::File& file, float scale, const std::function<void (KLV::OrvelleProcessor&)>& setUp,
            const std::function<void (KLV::OrvelleEditor&)>& arrange = nullptr)
{
    KLV::OrvelleProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    // The silence runs before setUp, so setUp starts from a prepared processor that has already
    // processed audio.
    processTone (processor, 0.0f, 0.1);
    setUp (processor);

    KLV::OrvelleEditor editor (processor);
    editor.refreshMeters();
    if (arrange != nullptr)
        arrange (editor);

    // Passing true clips the image to the editor's bounds, and the scale multiplies its pixel
    // size.
    return writePng (file, editor.createComponentSnapshot (editor.getLocalBounds(), true, scale));
}
} // namespace

int main (int argc, char** argv)
{
    KLV::Testing::ignoreXErrorsAsApplicationsDo();
    juce::ScopedJuceInitialiser_GUI gui;
    // Pictures go into the folder given, or into docs, relative to the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs"));
    folder.createDirectory();

    const auto defaults = [] (KLV::OrvelleProcessor&) {};
    const auto voiceAfterLoudSignal = [] (KLV::OrvelleProcessor& p) {
        p.setCurrentProgram (4); // "Voice"
        // A tone at amplitude 0.9, about 0.9 dB below full scale, runs for 1.5 s so the meters
        // show the effect of a loud signal.
        processTone (p, 0.9f, 1.5);
    };
    const auto powerOff = [] (KLV::OrvelleProcessor& p) { p.setParameterValue (KLV::powerParameter, 0.0f); };

    // Using &= runs every shot even after one fails, and the exit code still reports the failure.
    bool ok = true;
    ok &= shoot (folder.getChildFile ("editor-default.png"), 1.0f, defaults);
    ok &= shoot (folder.getChildFile ("editor-voice-loud.png"), 1.0f, voiceAfterLoudSignal);
    ok &= shoot (folder.getChildFile ("editor-power-off.png"), 1.0f, powerOff);
    ok &= shoot (folder.getChildFile ("editor-about.png"), 1.0f, defaults, [] (KLV::OrvelleEditor& e) { e.showAbout(); });
    ok &= shoot (folder.getChildFile ("editor-default-scale2.png"), 2.0f, defaults);
    ok &= shootPopup (folder.getChildFile ("editor-settings-menu.png"), openSettingsMenu);
    ok &= shootPopup (folder.getChildFile ("editor-program-list.png"),
                      [] (KLV::OrvelleEditor& e) { e.getPresetManager().getList().showPopup(); });
    ok &= shootGainDrag (folder.getChildFile ("editor-gain-readout.png"));

    // The value readout of PEAK REDUCTION at the interface sizes S, M and L.
    const auto peakReduction = [] (KLV::OrvelleProcessor& p) { p.setParameterValue (KLV::peakReductionParameter, 0.49f); };
    // The readout is shown for the editor's second knob.
    const auto peakReductionReadout = [] (KLV::OrvelleEditor& e) { e.showReadoutFor (*e.getKnobs()[1]); };
    ok &= shoot (folder.getChildFile ("editor-readout-s.png"), 0.9f, peakReduction, peakReductionReadout);
    ok &= shoot (folder.getChildFile ("editor-readout-m.png"), 1.0f, peakReduction, peakReductionReadout);
    ok &= shoot (folder.getChildFile ("editor-readout-l.png"), 1.1f, peakReduction, peakReductionReadout);
    return ok ? 0 : 1;
}
