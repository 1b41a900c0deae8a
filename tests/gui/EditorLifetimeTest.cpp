/*
 * Opens and closes the editor a hundred times while a second thread keeps feeding the processor
 * blocks. Each time it polls the meters, paints a small snapshot and moves a parameter, as a host
 * window would. It then checks that the processor reports the editor as active only while that
 * editor exists.
 */
#include "OrvelleEditor.h"
#include "OrvelleProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace KLV::Testing
{
TEST (EditorLifetime, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float phase = 0.0f;
        while (running)
        {
            // A sine of amplitude 0.8 that advances 0.05 radians per sample, the same on both
            // channels.
            for (int i = 0; i < 256; ++i, phase += 0.05f)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.8f * std::sin (phase));
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());

        // What a host window does while it is open: poll the meter, paint, move a control.
        auto& shell = dynamic_cast<BaseEditor&> (*editor);
        shell.refreshMeters();
        juce::ignoreUnused (editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.25f));
        processor.setParameterValue (gainParameter, (float) (i % 10) / 10.0f);

        EXPECT_TRUE (shell.isPolling());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    running = false;
    audio.join();
    // At least one block must have run, so the editor work really overlapped the audio.
    EXPECT_GT (blocks.load(), 0);
}
} // namespace KLV::Testing
