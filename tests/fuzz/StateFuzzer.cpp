// libFuzzer target (make fuzz): any bytes as the saved state a host hands back to the processor,
// checked as the replay of kept inputs checks them (StateLoadCheck.h).

#include "FuzzSupport.h"
#include "StateLoadCheck.h"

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
    orvelle::fuzz::failOn (orvelle::test::checkStateLoad (f.processor, f.defaults, data, size), "state");
    return 0;
}
