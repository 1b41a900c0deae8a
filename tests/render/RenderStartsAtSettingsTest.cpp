// A render starts at the settings it was given, from its first sample, as a host that loads a
// project and then plays: nothing glides in from the processor's defaults.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int latency = 32;
// Long enough for every control to have settled, had it glided from its default.
constexpr int settleSamples = 48000;

float largestDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart, int length)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, aStart + i) - b.getSample (c, bStart + i)));
    return largest;
}

/** What the same host gives when the input follows a second of silence: by then nothing can
    still be on its way to the settings. */
juce::AudioBuffer<float> settledOutput (const juce::AudioBuffer<float>& input, const std::function<void (OrvelleProcessor&)>& setup)
{
    juce::AudioBuffer<float> delayed (input.getNumChannels(), settleSamples + input.getNumSamples());
    delayed.clear();
    for (int c = 0; c < input.getNumChannels(); ++c)
        delayed.copyFrom (c, settleSamples, input, c, 0, input.getNumSamples());
    return hostOutput (delayed, rate, setup);
}

juce::MemoryBlock stateWith (const std::function<void (OrvelleProcessor&)>& setup)
{
    OrvelleProcessor source;
    setup (source);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

struct StartCase
{
    const char* name;
    juce::StringArray arguments;
    std::function<void (OrvelleProcessor&)> host;
};
} // namespace

class RenderStartsAtSettings : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    juce::File in = scratch ("in.wav"), out = scratch ("out.wav"), stateFile = scratch ("session.state");
    // A saved session with POWER off at GAIN 8: the input must come out untouched.
    juce::MemoryBlock powerOffState = stateWith ([] (OrvelleProcessor& p) {
        p.setParameterValue (OrvelleProcessor::power, 0.0f);
        p.setParameterValue (OrvelleProcessor::gain, 0.8f);
    });

    void SetUp() override { stateFile.replaceWithData (powerOffState.getData(), powerOffState.getSize()); }

    std::vector<StartCase> cases() const
    {
        const auto state = powerOffState;
        return {
            { "gain 10", { "--gain", "10" }, [] (OrvelleProcessor& p) { p.setParameterValue (OrvelleProcessor::gain, 1.0f); } },
            { "program Squished", { "--program", "Squished" }, [] (OrvelleProcessor& p) { p.setCurrentProgram (6); } },
            { "state with POWER off at GAIN 8", { "--state", stateFile.getFullPathName() },
              [state] (OrvelleProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        };
    }

    Audio render (const juce::AudioBuffer<float>& input, int bits, juce::StringArray arguments)
    {
        writeAudio (in, input, rate, bits);
        arguments.insert (0, in.getFullPathName());
        arguments.insert (1, out.getFullPathName());
        const auto result = runCommand (arguments);
        EXPECT_EQ (result.status, 0) << result.err;
        return readAudio (out);
    }
};

TEST_F (RenderStartsAtSettings, FromTheFirstSampleAsAHostThatSetsThenPrepares)
{
    const auto input = toneBursts (2, 24000, rate, 0.6);
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const auto host = hostOutput (input, rate, c.host);

        const auto floating = render (input, 32, c.arguments);
        ASSERT_EQ (floating.samples.getNumSamples(), input.getNumSamples());
        EXPECT_LE (largestDifference (floating.samples, 0, host, latency, input.getNumSamples()), 1.0e-6f);

        // The host hears the same 24-bit samples the renderer reads; the file keeps what it
        // gives to a step, and clips it at full scale.
        const auto fixed = render (input, 24, c.arguments);
        auto host24 = hostOutput (readAudio (in).samples, rate, c.host);
        for (int ch = 0; ch < host24.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clip (host24.getWritePointer (ch), host24.getReadPointer (ch), -1.0f, 1.0f, host24.getNumSamples());
        EXPECT_LE (largestDifference (fixed.samples, 0, host24, latency, input.getNumSamples()), 1.0f / 8388608.0f);

        // And that host was at its settings from the start: a second of silence first changes nothing.
        const auto settled = settledOutput (input, c.host);
        // (A second of silence moves Squished's sidechain a hair, 0.005 at a peak of 2.7; a
        // glide from the defaults differs by more than 1 in every case.)
        EXPECT_LE (largestDifference (host, latency, settled, settleSamples + latency, input.getNumSamples()), 0.01f);
    }
}

TEST_F (RenderStartsAtSettings, PowerOffStateReturnsTheInputAndNeverClips)
{
    // Loud enough that GAIN 8 would have driven it far past full scale while it lasted.
    const auto input = toneBursts (2, 24000, rate, 0.7);
    const auto rendered = render (input, 32, { "--state", stateFile.getFullPathName() });
    ASSERT_EQ (rendered.samples.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (largestDifference (rendered.samples, 0, input, 0, input.getNumSamples()), 0.0f);
    EXPECT_LE (rendered.samples.getMagnitude (0, input.getNumSamples()), input.getMagnitude (0, input.getNumSamples()));
}
