// Renders the real product editor of a real processor into PNG files, as a user would see it.
#include "OrvelleEditor.h"
#include "OrvelleProcessor.h"

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void processTone (KLV::OrvelleProcessor& processor, float amplitude, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * sampleRate / blockSize);
    double phase = 0.0;
    const double step = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, phase += step)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, amplitude * (float) std::sin (phase));
        processor.processBlock (block, midi);
    }
}

bool shoot (const juce::File& file, float scale, const std::function<void (KLV::OrvelleProcessor&)>& setUp,
            const std::function<void (KLV::OrvelleEditor&)>& arrange = nullptr)
{
    KLV::OrvelleProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processTone (processor, 0.0f, 0.1);
    setUp (processor);

    KLV::OrvelleEditor editor (processor);
    editor.refreshMeters();
    if (arrange != nullptr)
        arrange (editor);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool written = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << " (" << image.getWidth()
              << " x " << image.getHeight() << ")\n";
    return written;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "docs"));
    folder.createDirectory();

    const auto defaults = [] (KLV::OrvelleProcessor&) {};
    const auto voiceAfterLoudSignal = [] (KLV::OrvelleProcessor& p) {
        p.setCurrentProgram (4); // "Voice"
        processTone (p, 0.9f, 1.5);
    };
    const auto powerOff = [] (KLV::OrvelleProcessor& p) { p.setParameterValue (KLV::powerParameter, 0.0f); };

    bool ok = true;
    ok &= shoot (folder.getChildFile ("editor-default.png"), 1.0f, defaults);
    ok &= shoot (folder.getChildFile ("editor-voice-loud.png"), 1.0f, voiceAfterLoudSignal);
    ok &= shoot (folder.getChildFile ("editor-power-off.png"), 1.0f, powerOff);
    ok &= shoot (folder.getChildFile ("editor-about.png"), 1.0f, defaults, [] (KLV::OrvelleEditor& e) { e.showAbout(); });
    ok &= shoot (folder.getChildFile ("editor-default-scale2.png"), 2.0f, defaults);
    return ok ? 0 : 1;
}
