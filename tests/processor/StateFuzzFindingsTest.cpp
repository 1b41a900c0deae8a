#include "KeptFuzzInputs.h"
#include "StateLoadCheck.h"

#include <gtest/gtest.h>

// Replays the state fuzzer's starting inputs and every input it found a fault with, checking
// each as the fuzzer does.
TEST (StateFuzzFindings, EveryKeptInputLoadsConsistently)
{
    KLV::OrvelleProcessor processor;
    juce::MemoryBlock defaults;
    processor.getStateInformation (defaults);

    const int replayed = orvelle::test::forEachKeptFuzzInput ("state", [&] (const juce::File& file, const juce::MemoryBlock& input) {
        EXPECT_EQ (orvelle::test::checkStateLoad (processor, defaults, input.getData(), input.getSize()), "") << file.getFileName();
    });
    EXPECT_GT (replayed, 0);
}
