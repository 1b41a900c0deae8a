// libFuzzer target (make fuzz): any bytes as the saved state a host hands back to the processor.
// Crashes and sanitizer reports end the run; so does a load that leaves a parameter outside its
// range or a state that does not save and restore to itself. Findings go to
// tests/fuzz/regressions/state, where the regression test replays them.

#include "StateLoadCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    KLV::OrvelleProcessor processor;
    juce::MemoryBlock defaults;

    Fixture() { processor.getStateInformation (defaults); }
};

// Made once and never destroyed: libFuzzer ends the process itself.
Fixture& fixture()
{
    static auto* instance = new Fixture();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = fixture();
    const auto problem = orvelle::test::checkStateLoad (f.processor, f.defaults, data, size);
    if (! problem.empty())
    {
        std::fprintf (stderr, "state fuzzer: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
