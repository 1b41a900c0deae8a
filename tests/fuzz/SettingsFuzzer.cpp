// libFuzzer target (make fuzz): any bytes as the per-user settings file an editor reads when it
// opens, checked as the replay of kept inputs checks them (SettingsLoadCheck.h).

#include "FuzzSupport.h"
#include "SettingsLoadCheck.h"
#include "StandInEditor.h"

namespace
{
struct Fixture
{
    orvelle::fuzz::PrivateHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KLV::OrvelleProcessor processor;
    KLV::Testing::StandInEditor editor { processor }, otherEditor { processor };
    KLV::Menu menu { editor }, otherMenu { otherEditor };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = orvelle::fuzz::fixture<Fixture>();
    orvelle::fuzz::failOn (orvelle::test::checkSettingsLoad (f.menu, f.otherMenu, data, size), "settings");
    return 0;
}
