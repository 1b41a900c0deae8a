#include "StateLoadCheck.h"

#include <gtest/gtest.h>

// Replays the state fuzzer's starting inputs and every input it has found a fault with (kept in
// tests/fuzz/regressions/state once mended), checking each as the fuzzer does.
TEST (StateFuzzFindings, EveryKeptInputLoadsConsistently)
{
    KLV::OrvelleProcessor processor;
    juce::MemoryBlock defaults;
    processor.getStateInformation (defaults);

    int replayed = 0;
    for (const auto* folder : { ORVELLE_STATE_FUZZ_SEEDS, ORVELLE_STATE_FUZZ_REGRESSIONS })
    {
        for (const auto& file : juce::File (folder).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock input;
            ASSERT_TRUE (file.loadFileAsData (input)) << file.getFullPathName();
            EXPECT_EQ (orvelle::test::checkStateLoad (processor, defaults, input.getData(), input.getSize()), "")
                << file.getFileName();
            ++replayed;
        }
    }
    EXPECT_GT (replayed, 0);
}
