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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = orvelle::fuzz::fixture<Fixture>();
    orvelle::fuzz::failOn (orvelle::test::checkStateLoad (f.processor, f.defaults, data, size), "state");
    return 0;
}
