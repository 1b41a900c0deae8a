// Hands the built bundles saved state that a host has damaged, as a project file on a bad disk
// or a careless host would: the plug-in must neither crash nor take any setting from a state it
// cannot read, and a state it can read must still load when only the wrapper's part is damaged.

#include "HostedState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>

namespace
{

using namespace orvelle::host;

// Every setting differs between the two, so a partial load shows.
const std::vector<float> settingsA { 0.0f, 0.8f, 0.4f, 1.0f, 1.0f };
const std::vector<float> settingsB { 1.0f, 0.1f, 0.9f, 0.0f, 0.0f };

int blobsPerFormat()
{
    if (const auto* text = std::getenv ("ORVELLE_STATE_FUZZ_BLOBS"))
        return juce::jmax (1, std::atoi (text));
    return 1000;
}

class CorruptedState : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        host = std::make_unique<StateHost> (GetParam());
        ASSERT_TRUE (host->isLoaded()) << host->error();

        host->applySettings (settingsA);
        savedA = host->saveState();
        host->applySettings (settingsB);
        savedB = host->saveState();
        ASSERT_TRUE (host->loadAndSettleTo (savedB, settingsB));
    }

    // Loads the saved B, then `state`, and answers the settings the plug-in shows afterwards.
    std::vector<float> settingsAfterLoading (const juce::MemoryBlock& state)
    {
        EXPECT_TRUE (host->loadAndSettleTo (savedB, settingsB));
        host->load (state);
        host->settleUntilStable();
        return host->settings();
    }

    std::unique_ptr<StateHost> host;
    juce::MemoryBlock savedA, savedB;
};

// The wrapper ends its part of the state with the size of a private section and a marker. A size
// that does not fit in front of it used to be subtracted from the blob's size unchecked.
TEST (CorruptedVST3State, APrivateSectionSizeThatDoesNotFitLeavesThePluginStateToLoad)
{
    StateHost host (formatCases[0]);
    ASSERT_TRUE (host.isLoaded()) << host.error();

    host.applySettings (settingsA);
    const auto savedA = host.saveState();
    host.applySettings (settingsB);
    const auto savedB = host.saveState();

    const auto component = host.payloadOf (savedA);
    ASSERT_TRUE (hasPrivateDataMarker (component));
    const auto blobSize = (juce::uint64) component.getSize();

    for (const juce::uint64 size : { blobSize, blobSize - privateDataTrailerSize - 7, blobSize + 1000,
                                     (juce::uint64) 0x7fffffff, (juce::uint64) 0x8000000000000000ull,
                                     ~(juce::uint64) 0 })
    {
        SCOPED_TRACE ("private section size " + std::to_string (size));
        ASSERT_TRUE (host.loadAndSettleTo (savedB, settingsB));

        host.load (host.withPayload (savedA, withPrivateDataSize (component, size)));
        host.settleUntilStable();

        expectSettings (host.settings(), settingsA);
    }
}

// Thousands of seeded mutations of a saved state: the kinds a damaged file shows (flipped bits,
// overwritten runs, cut-off ends, inserted and lost bytes) and, weighted up, a corrupted size of
// the VST3 wrapper's private section. A state that the plug-in's reader cannot accept must leave
// every setting as it was; after one it accepts, each setting holds its earlier value or the
// one the state's XML gives it.
TEST_P (CorruptedState, MutatedStatesNeitherCrashNorChangeSettingsUnlessReadable)
{
    const auto payload = host->payloadOf (savedA);
    ASSERT_GT (payload.getSize(), 0u);

    // The undamaged state shows once the settings are stable, so a change would show by then too.
    expectSettings (settingsAfterLoading (savedA), settingsA);

    const auto defaults = host->defaultSettings();
    std::mt19937 random (0x0e11e);
    const auto count = blobsPerFormat();
    int unreadable = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto mutated = mutate (payload, random);
        const auto after = settingsAfterLoading (host->withPayload (savedA, mutated));

        for (auto v : after)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << "blob " << i << ": " << toHex (mutated);

        const auto pluginState = GetParam().pluginStateOf (mutated);
        if (! pluginState.has_value() || ! pluginAccepts (*pluginState))
        {
            ++unreadable;
            ASSERT_TRUE (settingsMatch (after, settingsB)) << "blob " << i << " changed a setting: " << toHex (mutated);
            continue;
        }
        const auto wrong = firstSettingNotAllowed (after, settingsAStateMayGive (*pluginState, settingsB, defaults));
        ASSERT_EQ (wrong, -1) << "blob " << i << ": " << settingNames[wrong] << " is " << after[(size_t) wrong]
                              << ", neither its earlier value nor the state's: " << toHex (mutated);
    }

    RecordProperty ("blobs", count);
    RecordProperty ("unreadable", unreadable);
    std::cout << GetParam().name << ": " << count << " mutated states, " << unreadable << " unreadable\n";
    EXPECT_GT (unreadable, count / 2);
}

INSTANTIATE_TEST_SUITE_P (Formats, CorruptedState, ::testing::ValuesIn (formatCases),
                          [] (const ::testing::TestParamInfo<FormatCase>& format) { return std::string (format.param.name); });

} // namespace
