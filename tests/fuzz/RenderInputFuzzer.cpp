// libFuzzer target (make fuzz): any bytes as the audio file orvelle-render reads, checked as the
// replay of kept inputs checks them (RenderInputCheck.h).

#include "FuzzSupport.h"
#include "RenderInputCheck.h"

#include <juce_events/juce_events.h>

namespace
{
struct Fixture
{
    orvelle::fuzz::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const juce::File folder (juce::String (orvelle::fuzz::fixture<Fixture>().home.folder));
    orvelle::fuzz::failOn (orvelle::test::checkRenderInput (folder, data, size), "render_input");
    return 0;
}
