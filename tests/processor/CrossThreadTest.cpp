#include "OrvelleProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace KLV;

namespace
{
/** Counts what reaches a processor listener. */
struct CountingListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::atomic<int> changes { 0 };
};

/** The host's audio thread: a loud tone, block after block, until stopped. */
struct AudioThread
{
    explicit AudioThread (juce::AudioProcessor& p) : processor (p)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            for (long n = 0; running; )
            {
                for (int i = 0; i < 256; ++i, ++n)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, 0.7f * (float) std::sin (0.11 * (double) n));
                processor.processBlock (block, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (! std::isfinite (block.getSample (c, i)))
                            finite = false;
                ++blocks;
            }
        });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};
} // namespace

TEST (CrossThread, ListenersComeAndGoWhileTheMeterIsReported)
{
    // Editors and host wrappers add and remove processor listeners on the message thread
    // while the audio thread reports the gain-reduction reading through them.
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setParameterValue (gainParameter, 0.8f);
    processor.setParameterValue (peakReductionParameter, 1.0f);

    CountingListener staying;
    processor.addListener (&staying);
    std::vector<std::unique_ptr<CountingListener>> passing;
    for (int i = 0; i < 64; ++i)
        passing.push_back (std::make_unique<CountingListener>());

    {
        AudioThread audio (processor);
        for (int round = 0; round < 300 || audio.blocks < 50; ++round)
        {
            for (auto& l : passing)
                processor.addListener (l.get());
            for (auto& l : passing)
                processor.removeListener (l.get());
        }
    }
    processor.removeListener (&staying);

    EXPECT_GT (staying.changes, 50) << "every block's reading reached the listener that stayed";
}

TEST (CrossThread, TheMessageThreadWorksWhileAudioRuns)
{
    // What a host and an open editor do while the host plays: poll the needle, move controls,
    // switch programs, save and restore. The audio keeps flowing and stays finite.
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    AudioThread audio (processor);
    double needle = 0.0;
    for (int round = 0; round < 400 || audio.blocks < 100; ++round)
    {
        needle = juce::jmax (needle, processor.getDsp()->getMeterValue (0));
        processor.setParameterValue (gainParameter, (float) (round % 10) / 10.0f);
        processor.setParameterValue (vuLevelParameter, (float) (round % 3) / 2.0f);
        if (round % 50 == 0)
            processor.setCurrentProgram (round / 50 % processor.getNumPrograms());
        if (round % 20 == 0)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        }
    }
    EXPECT_GT (needle, 0.0);
    EXPECT_TRUE (audio.finite);
}
