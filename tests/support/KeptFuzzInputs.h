#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace orvelle::test
{
/** Calls `check` with every kept input of a fuzz target: its starting inputs
    (tests/fuzz/seeds/<target>) and the inputs it found faults with once mended
    (tests/fuzz/regressions/<target>). Answers how many there were. */
inline int forEachKeptFuzzInput (const char* target, const std::function<void (const juce::File&, const juce::MemoryBlock&)>& check)
{
    int count = 0;
    for (const auto* kind : { "seeds", "regressions" })
    {
        const auto folder = juce::File (ORVELLE_FUZZ_FOLDER).getChildFile (kind).getChildFile (target);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock input;
            if (file.loadFileAsData (input))
            {
                check (file, input);
                ++count;
            }
        }
    }
    return count;
}
} // namespace orvelle::test
