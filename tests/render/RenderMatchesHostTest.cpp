// The renderer must give what a host gets from the same processor, lined up with the input.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
// Sample rate for every file written and every host run here; the rendered file must report the
// same rate back.
constexpr double rate = 48000.0;
// Samples by which the host's output trails the input; passed as the shift, so that rendered
// sample i is compared with host sample i + 32 when latency is compensated.
constexpr int latency = 32;

/** The largest difference between the rendered file and the host's output moved back by
    `shift` samples, over the whole of the rendered file. */
float largestDifference (const Audio& rendered, const juce::AudioBuffer<float>& host, int shift)
{
    // Starting at zero means an empty rendered file gives 0 and passes any equality check. host
    // must have at least as many channels as rendered, and its length plus shift samples, because
    // indices up to rendered length - 1 + shift are read.
    float largest = 0.0f;
    for (int c = 0; c < rendered.samples.getNumChannels(); ++c)
        for (int i = 0; i < rendered.samples.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (rendered.samples.getSample (c, i) - host.getSample (c, i + shift)));
    return largest;
}

// Sets parameters 0 to numValues - 1 in order, using each value's position in the preset as the
// parameter index, as a host loading the preset knob by knob would.
void setKnobs (OrvelleProcessor& p, const Preset& preset)
{
    for (int k = 0; k < preset.numValues; ++k)
        p.setParameterValue (k, preset.values[(size_t) k]);
}
} // namespace

class RenderMatchesHost : public ::testing::Test
{
protected:
    // Declared before in and out because members are built in declaration order, and both files
    // are made from this folder.
    ScratchFolder scratch;
    // Two channels of 30000 samples; SetUp writes them at 32 bits, which the first test expects
    // back as floating point.
    juce::AudioBuffer<float> input = toneBursts (2, 30000, rate);
    juce::File in = scratch ("in.wav"), out = scratch ("out.wav");

    void SetUp() override { writeAudio (in, input, rate, 32); }

    // Puts the input and output paths first and the options after them. EXPECT rather than ASSERT
    // lets the output still be read when the command fails, so both failures show.
    Audio render (juce::StringArray extra = {})
    {
        extra.insert (0, in.getFullPathName());
        extra.insert (1, out.getFullPathName());
        const auto result = runCommand (extra);
        EXPECT_EQ (result.status, 0) << result.err;
        return readAudio (out);
    }
};

TEST_F (RenderMatchesHost, NoOptionsGivesTheHostsOutputLinedUpWithTheInput)
{
    const auto rendered = render();
    EXPECT_EQ (rendered.samples.getNumSamples(), input.getNumSamples());
    EXPECT_EQ (rendered.samples.getNumChannels(), 2);
    EXPECT_EQ (rendered.sampleRate, rate);
    EXPECT_TRUE (rendered.floatingPoint);

    // An empty setup lambda leaves the processor at its starting parameters, matching a render
    // given no options.
    const auto host = hostOutput (input, rate, [] (OrvelleProcessor&) {});
    // A shift of 32 means the renderer removes the processor's delay: rendered sample 0 equals
    // host sample 32, while the length still matches the input's.
    EXPECT_EQ (largestDifference (rendered, host, latency), 0.0f);
    // Stops a silent render from passing by matching a silent host.
    EXPECT_GT (rendered.samples.getMagnitude (0, rendered.samples.getNumSamples()), 0.1f);
}

TEST_F (RenderMatchesHost, WithoutLatencyCompensationTheDelayStays)
{
    // With compensation off, the file keeps the input's length but keeps the delay at its start,
    // so it lines up with the host at shift 0.
    const auto rendered = render ({ "--no-latency-compensation" });
    EXPECT_EQ (rendered.samples.getNumSamples(), input.getNumSamples());
    const auto host = hostOutput (input, rate, [] (OrvelleProcessor&) {});
    EXPECT_EQ (largestDifference (rendered, host, 0), 0.0f);
}

TEST_F (RenderMatchesHost, ProgramThenKnobsAsAHostWouldSetThem)
{
    // Lower-case "voice" must still select preset 4, and --peak 3 on the 0 to 10 dial becomes 0.3.
    // The program is applied before the knob, and block 300 is given to the host too, so both
    // share block boundaries.
    const auto rendered = render ({ "--program", "voice", "--peak", "3", "--block", "300" });
    const auto host = hostOutput (input, rate, [] (OrvelleProcessor& p) {
        setKnobs (p, p.getPreset (4));
        p.setParameterValue (OrvelleProcessor::peakReduction, 0.3f);
    }, latency, 300);
    EXPECT_EQ (largestDifference (rendered, host, latency), 0.0f);

    // The program really changed the sound.
    const auto plain = hostOutput (input, rate, [] (OrvelleProcessor&) {});
    // Shows the program really altered the output, so the match above isn't two unprocessed
    // renders agreeing.
    EXPECT_GT (largestDifference (rendered, plain, latency), 0.01f);
}

TEST_F (RenderMatchesHost, KnobsAndSwitchesByThemselves)
{
    // Dials map by dividing by 10, so gain 7.5 becomes 0.75 and peak 8 becomes 0.8. Mode limit
    // becomes 1.0. --power on sets nothing on the host side, so it must match the processor's
    // starting state.
    const auto rendered = render ({ "--gain", "7.5", "--peak", "8", "--mode", "limit", "--power", "on" });
    const auto host = hostOutput (input, rate, [] (OrvelleProcessor& p) {
        p.setParameterValue (OrvelleProcessor::gain, 0.75f);
        p.setParameterValue (OrvelleProcessor::peakReduction, 0.8f);
        p.setParameterValue (OrvelleProcessor::mode, 1.0f);
    });
    EXPECT_EQ (largestDifference (rendered, host, latency), 0.0f);
}

TEST_F (RenderMatchesHost, SavedStateIsRestoredAsAHostRestoresIt)
{
    // The state is taken from a separate, scoped processor, as a session saved by a host would be.
    juce::MemoryBlock state;
    {
        OrvelleProcessor source;
        source.setParameterValue (OrvelleProcessor::gain, 0.6f);
        source.setParameterValue (OrvelleProcessor::peakReduction, 0.7f);
        source.setParameterValue (OrvelleProcessor::mode, 1.0f);
        source.getStateInformation (state);
    }
    const auto stateFile = scratch ("session.state");
    stateFile.replaceWithData (state.getData(), state.getSize());

    // The --state file is applied first and --gain 5 then overrides gain to 0.5, while peak 0.7
    // and mode 1.0 come from the file; the host lambda keeps the same order.
    const auto rendered = render ({ "--state", stateFile.getFullPathName(), "--gain", "5" });
    const auto host = hostOutput (input, rate, [&] (OrvelleProcessor& p) {
        p.setStateInformation (state.getData(), (int) state.getSize());
        p.setParameterValue (OrvelleProcessor::gain, 0.5f);
    });
    EXPECT_EQ (largestDifference (rendered, host, latency), 0.0f);
}

TEST_F (RenderMatchesHost, DoublePrecisionRunsTheDoublePath)
{
    const auto rendered = render ({ "--double", "--peak", "6" });
    const auto host = hostOutput (input, rate, [] (OrvelleProcessor& p) {
        p.setParameterValue (OrvelleProcessor::peakReduction, 0.6f);
    }, latency, 512, true);
    EXPECT_EQ (largestDifference (rendered, host, latency), 0.0f);
}

TEST_F (RenderMatchesHost, MonoAndShortFiles)
{
    // A file shorter than the delay and a block still comes out whole and lined up.
    for (int length : { 0, 1, 20, 700 })
    {
        // Lengths 0, 1 and 20 are shorter than the 32-sample delay, and 700 spans several
        // 256-sample blocks; each must come out at exactly its own length.
        SCOPED_TRACE (length);
        juce::AudioBuffer<float> mono (1, length);
        for (int i = 0; i < length; ++i)
            mono.setSample (0, i, 0.3f * (float) std::sin (i * 0.05));
        // Overwrites the stereo file SetUp wrote, so each pass reads its own mono case.
        writeAudio (in, mono, rate, 32);

        const auto rendered = render ({ "--block", "256" });
        ASSERT_EQ (rendered.samples.getNumChannels(), 1);
        ASSERT_EQ (rendered.samples.getNumSamples(), length);
        const auto host = hostOutput (mono, rate, [] (OrvelleProcessor&) {}, latency, 256);
        EXPECT_EQ (largestDifference (rendered, host, latency), 0.0f);
    }
}

TEST_F (RenderMatchesHost, BatchGivesTheSameBytesAsRenderingAlone)
{
    const auto folder = scratch ("batch");
    folder.createDirectory();
    juce::StringArray batch { "--out-dir", folder.getFullPathName(), "--jobs", "2", "--program", "Bassdrum" };
    for (int f = 0; f < 3; ++f)
    {
        const auto file = scratch ("file" + juce::String (f) + ".wav");
        // File f has 2 - f % 2 channels, 20000 + 5000 f samples and level 0.2 + 0.3 f: stereo
        // 20000 at 0.2, mono 25000 at 0.5, and stereo 30000 at 0.8.
        writeAudio (file, toneBursts (2 - f % 2, 20000 + 5000 * f, rate, 0.2 + 0.3 * f), rate, 24);
        batch.add (file.getFullPathName());
    }
    // One run renders all three files with two jobs; each output lands in the batch folder under
    // its input's file name.
    const auto result = runCommand (batch);
    ASSERT_EQ (result.status, 0) << result.err;

    for (int f = 0; f < 3; ++f)
    {
        const auto name = "file" + juce::String (f) + ".wav";
        const auto alone = scratch ("alone-" + name);
        ASSERT_EQ (runCommand ({ scratch (name).getFullPathName(), alone.getFullPathName(), "--program", "Bassdrum" }).status, 0);

        juce::MemoryBlock fromBatch, fromAlone;
        folder.getChildFile (name).loadFileAsData (fromBatch);
        alone.loadFileAsData (fromAlone);
        // Over 40000 bytes shows audio was written and not just a header; the smallest input,
        // file1, holds 25000 mono samples.
        EXPECT_GT (fromBatch.getSize(), 40000u);
        // Whole-file byte equality, header included, so batch and single runs must write identical
        // headers as well as samples.
        EXPECT_TRUE (fromBatch == fromAlone) << name;
    }
}
