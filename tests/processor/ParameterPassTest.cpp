/*
 * Runs single 64-frame blocks through a SpyProcessor prepared for stereo at 48 kHz and inspects
 * what its spy DSP was handed: the (index, value) pairs in changes, the count of process calls and
 * the meter it reports. The tests pin down that a parameter reaches the DSP only once it has moved
 * at least 0.0001 from the value last sent, that choices arrive as raw indices, and that a new
 * rate, block size or channel count resends every parameter once.
 */
#include "SpyProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
struct ParameterPass : ::testing::Test
{
    ParameterPass()
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
    }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameterState.getParameter (id); }

    SpyProcessor processor;
    // Bound after processor, which is declared first and so is constructed first.
    SpyDsp& spy = *processor.spy;
};
} // namespace

TEST_F (ParameterPass, QuietBlocksSendNothingButRefreshTheMeter)
{
    block();
    block();
    EXPECT_TRUE (spy.changes.empty());
    EXPECT_EQ (spy.processCalls, 2);
    // Blocks without moves send nothing but still copy the spy's meter into the Meter parameter.
    EXPECT_FLOAT_EQ (parameter ("Meter").getValue(), 0.25f);

    spy.hostMeter = 1.7; // limited by the parameter
    block();
    EXPECT_EQ (parameter ("Meter").getValue(), 1.0f);
}

TEST_F (ParameterPass, SmallMovesAccumulateUntilTheyCount)
{
    // 0.50005 is 0.00005 from the 0.5 last sent, under the threshold; 0.50011 is 0.00011 from 0.5
    // though only 0.00006 from 0.50005, so moves are measured from the value last sent, and the
    // full value goes out.
    parameter ("Level").setValueNotifyingHost (0.50005f);
    block();
    EXPECT_TRUE (spy.changes.empty());

    parameter ("Level").setValueNotifyingHost (0.50011f);
    block();
    ASSERT_EQ (spy.changes.size(), 1u);
    EXPECT_EQ (spy.changes[0].first, 0);
    EXPECT_FLOAT_EQ (spy.changes[0].second, 0.50011f);
}

TEST_F (ParameterPass, AMoveOfExactlyTheThresholdCounts)
{
    auto& level = parameter ("Level");
    level.setValueNotifyingHost (0.0f);
    block();
    spy.changes.clear();

    level.setValueNotifyingHost (0.0000999f); // the parameter itself ignores a one-ulp move
    block();
    EXPECT_TRUE (spy.changes.empty());

    // Exactly 0.0001 from the 0 just sent is enough to be sent.
    level.setValueNotifyingHost (0.0001f);
    block();
    ASSERT_EQ (spy.changes.size(), 1u);
    EXPECT_EQ (spy.changes[0].second, 0.0001f);
}

TEST_F (ParameterPass, ChoicesArriveAsRawIndices)
{
    // A normalised 0.5 on Choice reaches the DSP as index 1, sent as the float 1.0, not as 0.5.
    parameter ("Choice").setValueNotifyingHost (0.5f);
    block();
    ASSERT_EQ (spy.changes.size(), 1u);
    EXPECT_EQ (spy.changes[0], std::make_pair (1, 1.0f));
}

TEST_F (ParameterPass, SetUpChangesResendEverythingOnce)
{
    struct Case
    {
        double rate;
        int block;
        bool resend;
    };
    const double oneStepUp = std::nextafter (48000.0, 96000.0);
    // One ulp above 48 kHz counts as the same rate, two ulps as a new one; each resend is the
    // current Level 0.5 and Choice 0, in index order.
    const Case cases[] = { { 48000.0, 64, false },
                           { oneStepUp, 64, false },
                           { std::nextafter (oneStepUp, 96000.0), 64, true }, // two steps from the stored 48 kHz
                           { 44100.0, 64, true },
                           { 44100.0, 128, true } };
    for (const auto& c : cases)
    {
        spy.changes.clear();
        processor.prepareToPlay (c.rate, c.block);
        block();
        block();
        if (c.resend)
            EXPECT_EQ (spy.changes, (std::vector<std::pair<int, float>> { { 0, 0.5f }, { 1, 0.0f } })) << c.rate;
        else
            EXPECT_TRUE (spy.changes.empty()) << c.rate;
    }

    spy.changes.clear();
    processor.setPlayConfigDetails (1, 1, 44100.0, 128);
    processor.prepareToPlay (44100.0, 128);
    block();
    EXPECT_EQ (spy.changes.size(), 2u) << "channel counts are part of the set-up";
}

TEST_F (ParameterPass, SetParameterValueIsOneHostEdit)
{
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int changes = 0, begins = 0, ends = 0;
    } counter;

    processor.addListener (&counter);
    processor.setParameterValue (0, 0.9f);
    processor.removeListener (&counter);

    // The single change is wrapped in exactly one gesture begin and one end.
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_FLOAT_EQ (parameter ("Level").getValue(), 0.9f);
}
