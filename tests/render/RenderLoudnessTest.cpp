// Loudness as broadcasters measure it, checked on signals whose loudness is known by
// construction: tones at set levels, passages the gates must leave out, a peak between samples.
#include "LoudnessFeed.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace KLV;
using namespace KLV::Render;
using namespace KLV::Testing;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = juce::MathConstants<double>::pi;

/** A stereo sine, the same in both channels, in passages of (seconds, peak in dBFS). A level
    of minus infinity is silence. */
juce::AudioBuffer<float> passages (const std::vector<std::pair<double, double>>& parts, double frequency = 1000.0,
                                   double phase = 0.0)
{
    int total = 0;
    for (const auto& [seconds, level] : parts)
        total += (int) std::lround (seconds * rate);

    juce::AudioBuffer<float> audio (2, total);
    int i = 0;
    for (const auto& [seconds, level] : parts)
    {
        const double amplitude = juce::Decibels::decibelsToGain (level, -1000.0);
        for (const int end = i + (int) std::lround (seconds * rate); i < end; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, (float) (amplitude * std::sin (2.0 * pi * frequency * i / rate + phase)));
    }
    return audio;
}

LoudnessFigures measure (const juce::AudioBuffer<float>& audio, int chunk = 4096)
{
    LoudnessMeter meter;
    EXPECT_TRUE (meter.reset (audio.getNumChannels(), rate));
    for (int start = 0; start < audio.getNumSamples(); start += chunk)
        meter.add (audio.getArrayOfReadPointers(), audio.getNumChannels(), start, juce::jmin (chunk, audio.getNumSamples() - start));
    return meter.getFigures();
}
} // namespace

TEST (Loudness, ReferenceSignals)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        double lufs;
    };
    const Case cases[] = {
        { "1 kHz at -23 dBFS, 20 s", passages ({ { 20.0, -23.0 } }), -23.0 },
        { "1 kHz at -33 dBFS, 20 s", passages ({ { 20.0, -33.0 } }), -33.0 },
        { "1 kHz at -6 dBFS, 5 s", passages ({ { 5.0, -6.0 } }), -6.0 },
        // The relative gate leaves out the passages 13 dB down; the absolute gate the silence.
        { "-36, -23, -36 dBFS", passages ({ { 10.0, -36.0 }, { 20.0, -23.0 }, { 10.0, -36.0 } }), -23.0 },
        { "-23 dBFS then 20 s of silence", passages ({ { 20.0, -23.0 }, { 20.0, -INFINITY } }), -23.0 },
        { "-26, -20, -26 dBFS", passages ({ { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }), -23.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (measure (c.audio).integratedLufs, c.lufs, 0.1) << c.name;

    EXPECT_TRUE (std::isinf (measure (passages ({ { 5.0, -INFINITY } })).integratedLufs)) << "silence has no loudness";
}

TEST (Loudness, RangeAndTruePeak)
{
    // Two 20 s passages 10 dB apart: a loudness range of 10 LU.
    EXPECT_NEAR (measure (passages ({ { 20.0, -20.0 }, { 20.0, -30.0 } })).rangeLu, 10.0, 0.1);
    EXPECT_NEAR (measure (passages ({ { 20.0, -23.0 } })).rangeLu, 0.0, 0.1);

    // Steps of 1.3 s, which short-term readings once a second partly miss; ffmpeg's ebur128
    // filter, reading ten times a second as the standard asks, gives this 4.89 LU.
    std::vector<std::pair<double, double>> steps;
    for (int i = 0; i < 20; ++i)
        steps.emplace_back (1.3, std::array { -18.0, -30.0, -22.0, -34.0, -26.0 }[(size_t) (i % 5)]);
    EXPECT_NEAR (measure (passages (steps)).rangeLu, 4.89, 0.2);

    // A quarter of the rate at 45 degrees: every sample falls 3 dB below the wave's crest.
    const auto between = measure (passages ({ { 2.0, -6.0 } }, rate / 4.0, pi / 4.0));
    EXPECT_NEAR (between.truePeakDbtp, -6.0, 0.3);
}

TEST (Loudness, ShortTermTraceFollowsTheSignalWhateverTheChunks)
{
    const auto audio = passages ({ { 4.0, -20.0 }, { 4.0, -30.0 } });
    std::vector<float> traces[2];
    for (int k = 0; k < 2; ++k)
    {
        LoudnessMeter meter;
        meter.reset (2, rate);
        const int chunk = k == 0 ? 1 : 65536;
        for (int start = 0; start < audio.getNumSamples(); start += chunk)
            meter.add (audio.getArrayOfReadPointers(), 2, start, juce::jmin (chunk, audio.getNumSamples() - start));
        traces[k] = meter.getShortTermTrace();
    }
    ASSERT_EQ (traces[0].size(), 80u);
    EXPECT_EQ (traces[0], traces[1]);
    EXPECT_NEAR (traces[0][39], -20.0, 0.1) << "3 s into the loud passage";
    EXPECT_NEAR (traces[0][79], -30.0, 0.1) << "3 s into the quiet one";
}

TEST (Loudness, AThreadOfItsOwnMeasuresTheSame)
{
    const auto in = passages ({ { 4.0, -20.0 }, { 3.3, -30.0 } });
    const auto out = passages ({ { 7.3, -16.0 } }, 440.0);
    LoudnessMeter meters[2][2];
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        for (auto& m : meters[threaded])
            m.reset (2, rate);
        LoudnessFeed feed (meters[threaded][0], meters[threaded][1], 2, rate, threaded == 1);
        for (int start = 0; start < in.getNumSamples(); start += 700)
        {
            const int n = juce::jmin (700, in.getNumSamples() - start);
            feed.addInput (in.getArrayOfReadPointers(), start, n);
            feed.addOutput (out.getArrayOfReadPointers(), start, n);
        }
        feed.finish();
    }
    for (int side = 0; side < 2; ++side)
    {
        EXPECT_EQ (meters[0][side].getShortTermTrace(), meters[1][side].getShortTermTrace());
        EXPECT_EQ (meters[0][side].getFigures().integratedLufs, meters[1][side].getFigures().integratedLufs);
        EXPECT_EQ (meters[0][side].getFigures().truePeakDbtp, meters[1][side].getFigures().truePeakDbtp);
    }
    EXPECT_NEAR (meters[1][0].getFigures().rangeLu, 10.0, 0.5);
    EXPECT_GT (meters[1][1].getFigures().integratedLufs, -17.0);
}

TEST (Loudness, SummaryAndJsonGiveInputAndOutput)
{
    ScratchFolder scratch;
    const auto in = scratch ("tone.wav"), out = scratch ("out.wav");
    writeAudio (in, passages ({ { 20.0, -23.0 } }), rate, 24);

    // POWER off gives the input back: the same loudness on both sides.
    const auto json = juce::JSON::parse (juce::String (runCommand ({ in.getFullPathName(), out.getFullPathName(), "--power", "off", "--json" }).out));
    for (const char* side : { "input", "output" })
    {
        SCOPED_TRACE (side);
        EXPECT_NEAR ((double) json[juce::Identifier (juce::String (side) + "_integrated_lufs")], -23.0, 0.1);
        EXPECT_NEAR ((double) json[juce::Identifier (juce::String (side) + "_loudness_range_lu")], 0.0, 0.1);
        EXPECT_NEAR ((double) json[juce::Identifier (juce::String (side) + "_true_peak_dbtp")], -23.0, 0.1);
    }

    // Leveled hard, the output is louder and its true peak higher.
    const auto text = juce::String (runCommand ({ in.getFullPathName(), out.getFullPathName(), "--gain", "10" }).out);
    EXPECT_TRUE (text.contains ("loudness in     -23.0 LUFS   range 0.0 LU   true peak -23.0")) << text;
    const auto outLine = text.fromFirstOccurrenceOf ("loudness out    ", false, false);
    EXPECT_GT (outLine.getDoubleValue(), -20.0) << text;
}
