#include "OrvelleProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace KLV;

// An audio thread processes loud noise while the message thread does what a host and an editor
// do meanwhile: polls the meter, changes every parameter, switches programs, saves the state and
// restores it. In the ordinary run this shows the output stays finite and nothing deadlocks;
// built with the thread sanitizer (make sanitize) it shows the threads share nothing unguarded.
TEST (CrossThread, ProcessingWhileTheMessageThreadPollsChangesSavesAndRestores)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    OrvelleProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < blockSize; ++n)
                    if (! std::isfinite (buffer.getSample (ch, n)))
                        finite = false;
            ++blocks;
        }
    });

    juce::Random random (11);
    double meterSum = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);

    for (int i = 0; std::chrono::steady_clock::now() < deadline || blocks.load() < 100; ++i)
    {
        meterSum += processor.getDsp()->getMeterValue (0);
        meterSum += processor.getParameters()[0]->getValue();

        processor.setParameterValue (i % processor.getNumRegularParameters(), random.nextFloat());

        if (i % 16 == 0)
            processor.setCurrentProgram (i / 16 % processor.getNumPrograms());

        if (i % 32 == 0)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (saved.getData(), (int) saved.getSize());
        }

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_TRUE (std::isfinite (meterSum));
    EXPECT_GE (blocks.load(), 100);
}
