// What a render tells about itself: the summary, the JSON, the gain-reduction table, the
// plot, and the file formats and depths it writes.
#include "RenderTestSupport.h"
#include "RenderPlot.h"
#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr double rate = 48000.0;
// One second at 48 kHz; the JSON's length_samples must equal it.
constexpr int length = 48000;
} // namespace

class RenderReports : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    // Default tone bursts peak at 0.5, which the tests read as -6.02 dBFS.
    juce::AudioBuffer<float> input = toneBursts (2, length, rate);
    juce::File in = scratch ("in.wav"), out = scratch ("out.wav");

    // Written at 24 bits, so the JSON reports bits_per_sample 24 and the note speaks of a 24-bit
    // output file.
    void SetUp() override { writeAudio (in, input, rate, 24); }

    CommandResult render (juce::StringArray extra)
    {
        extra.insert (0, in.getFullPathName());
        extra.insert (1, out.getFullPathName());
        auto result = runCommand (extra);
        EXPECT_EQ (result.status, 0) << result.err;
        return result;
    }
};

TEST_F (RenderReports, GainReductionTableIsWhatTheHostSawBlockByBlock)
{
    const auto csv = scratch ("gr.csv");
    // Squished is taken to be preset 6, whose first five values the host below loads.
    render ({ "--program", "Squished", "--gr-csv", csv.getFullPathName() });

    std::vector<float> hostReadings;
    // The host runs with latency 32 and block 512 and records one reading per block into
    // hostReadings.
    hostOutput (input, rate, [] (OrvelleProcessor& p) {
        for (int k = 0; k < 5; ++k)
            p.setParameterValue (k, p.getPreset (6).values[(size_t) k]);
    }, 32, 512, false, &hostReadings);

    juce::StringArray lines;
    lines.addLines (csv.loadFileAsString().trimEnd());
    ASSERT_EQ (lines[0], "time_s,host_gr_reading,gain_reduction_db,needle");
    // One CSV row per processed block, after the header.
    ASSERT_EQ (lines.size() - 1, (int) hostReadings.size());

    double previousTime = -1.0;
    for (int row = 1; row < lines.size(); ++row)
    {
        const auto cells = juce::StringArray::fromTokens (lines[row], ",", "");
        ASSERT_EQ (cells.size(), 4) << lines[row];
        const double time = cells[0].getDoubleValue(), reading = cells[1].getDoubleValue();
        // Row times move back by the latency and are clamped at 0. Row 1 is at 0 s, row 2 at (512
        // - 32) / 48000 = 0.01 s, and row 3 at 992 / 48000.
        EXPECT_NEAR (time, juce::jmax (0, (row - 1) * 512 - 32) / rate, 1e-6);
        // Times must not decrease; the tiny tolerance only absorbs printing error.
        EXPECT_GT (time, previousTime - 1e-12);
        previousTime = time;
        EXPECT_NEAR (reading, hostReadings[(size_t) row - 1], 1e-6);
        // The dB column is -20 log10 (1 - reading), so a reading of 0.5 gives 6.02 dB and a
        // reading of 0 gives 0 dB.
        EXPECT_NEAR (cells[2].getDoubleValue(), -20.0 * std::log10 (1.0 - reading), 1e-3);
        EXPECT_GE (cells[3].getDoubleValue(), 0.0);
        EXPECT_LE (cells[3].getDoubleValue(), 1.0);
    }
    // Requires real reduction, so matching rows of zeros could not pass.
    EXPECT_GT (*std::max_element (hostReadings.begin(), hostReadings.end()), 0.3f) << "the bursts should be leveled hard";
}

TEST_F (RenderReports, JsonSummaryHasTheLevelsAndTheGainReduction)
{
    const auto csv = scratch ("gr.csv");
    const auto result = render ({ "--json", "--program", "Voice", "--gr-csv", csv.getFullPathName() });
    const auto json = juce::JSON::parse (juce::String (result.out));
    ASSERT_TRUE (json.isObject()) << result.out;

    EXPECT_EQ (json["input"].toString(), in.getFullPathName());
    EXPECT_EQ (json["output"].toString(), out.getFullPathName());
    EXPECT_EQ ((double) json["sample_rate"], rate);
    EXPECT_EQ ((int) json["channels"], 2);
    EXPECT_EQ ((int) json["length_samples"], length);
    EXPECT_EQ ((int) json["bits_per_sample"], 24);
    EXPECT_NEAR ((double) json["input_peak_dbfs"], -6.02, 0.02);
    EXPECT_LT ((double) json["input_rms_dbfs"], (double) json["input_peak_dbfs"] - 3.0);

    // The processor's level passes full scale: the note says by how much and that the 24-bit
    // file clips there, and the summary gives the file's own peak, at full scale.
    const auto host = hostOutput (input, rate, [] (OrvelleProcessor& p) {
        for (int k = 0; k < 5; ++k)
            p.setParameterValue (k, p.getPreset (4).values[(size_t) k]);
    });
    // getMagnitude from sample 32 over length samples measures the host output over the span the
    // compensated file holds.
    const double hostPeak = juce::Decibels::gainToDecibels ((double) host.getMagnitude (32, length));
    ASSERT_GT (hostPeak, 0.0);
    const auto note = json["note"].toString();
    // The note gives the processor's peak above full scale to within 0.01 dB, while
    // output_peak_dbfs reports the written file, which clips at 0.
    EXPECT_NEAR (note.fromFirstOccurrenceOf ("the output peaks at +", false, false).getDoubleValue(), hostPeak, 0.01) << note;
    EXPECT_TRUE (note.contains ("above full scale; the 24-bit file clips there")) << note;
    EXPECT_NEAR ((double) json["output_peak_dbfs"], 0.0, 1e-4);

    double deepest = 0.0, sum = 0.0;
    juce::StringArray lines;
    lines.addLines (csv.loadFileAsString().trimEnd());
    for (int row = 1; row < lines.size(); ++row)
    {
        const double dB = juce::StringArray::fromTokens (lines[row], ",", "")[2].getDoubleValue();
        deepest = juce::jmax (deepest, dB);
        sum += dB;
    }
    // Maximum and average must agree with the CSV's dB column, with the average taken over its
    // data rows.
    EXPECT_NEAR ((double) json["max_gain_reduction_db"], deepest, 1e-3);
    EXPECT_NEAR ((double) json["average_gain_reduction_db"], sum / (lines.size() - 1), 1e-3);
    EXPECT_GT ((double) json["max_gain_reduction_db"], 3.0);
    EXPECT_GT ((double) json["realtime_x"], 0.0);
    // Settings name the program, print each dial with two decimals, then give the switch states.
    EXPECT_TRUE (json["settings"].toString().contains ("program Voice:  GAIN 6.70  PEAK REDUCTION 6.50  LIMIT  POWER ON"));
}

TEST_F (RenderReports, TheOutputLevelsAreThoseOfTheWrittenFile)
{
    // A slow sine passed through unchanged, whose peak the output's rounding moves: up to the
    // next 8-bit step, out to 16-bit full scale (its negative end), or by the dither's noise.
    struct Case
    {
        const char* encoding;
        const char* dither;
        double level;
    };
    // Each level is chosen so that encoding moves the peak: 8 bits without dither, 16 bits without
    // dither near full scale, and 16 bits with TPDF dither at 0.4 of a 16-bit step above 0.5.
    for (const auto& c : { Case { "8", "none", 0.4961 }, Case { "16", "none", 0.999995 }, Case { "16", "tpdf", 0.5 + 0.4 / 32768 } })
    {
        SCOPED_TRACE (juce::String (c.encoding) + " bits, dither " + c.dither);
        std::vector<double> sine ((size_t) length);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = c.level * std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * (double) i / rate);
        // Written as 32-bit float through libsndfile so the level isn't rounded before the render.
        writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, (int) rate, sine);

        // --power off passes the sound through unchanged, so only the encoding and dither change
        // the peak.
        const auto json = juce::JSON::parse (juce::String (render ({ "--json", "--power", "off", "--encoding", c.encoding,
                                                                      "--dither", c.dither }).out));
        double written = 0.0;
        for (const double x : readSoundFile (out).samples)
            written = std::max (written, std::abs (x));
        // The -1000 floor keeps an all-zero file at a finite value.
        const double writtenDb = juce::Decibels::gainToDecibels (written, -1000.0);
        // Requires the written peak to differ from the input's by more than 2e-5 dB; otherwise
        // reporting the input's peak would also pass below.
        ASSERT_GT (std::abs (writtenDb - juce::Decibels::gainToDecibels (c.level)), 2e-5) << "the rounding moves the peak";

        // The JSON peak must be the written file's, within 2e-6 dB, not the level before encoding.
        EXPECT_NEAR ((double) json["output_peak_dbfs"], writtenDb, 2e-6);
        EXPECT_GE ((double) json["output_true_peak_dbtp"], (double) json["output_peak_dbfs"] - 1e-4)
            << "the true peak is of the same samples, between and at them";
    }
}

TEST_F (RenderReports, SilenceHasNoLevelInDecibels)
{
    juce::AudioBuffer<float> silence (1, 1000);
    silence.clear();
    writeAudio (in, silence, rate, 16);
    const auto json = juce::JSON::parse (juce::String (render ({ "--json" }).out));
    // Zero signal has no level in decibels, so these keys are left out and read back as void.
    EXPECT_TRUE (json["input_peak_dbfs"].isVoid());
    EXPECT_TRUE (json["input_rms_dbfs"].isVoid());
    // The output peak may be absent or below -90 dBFS, allowing a tiny nonzero output.
    EXPECT_TRUE (json["output_peak_dbfs"].isVoid() || (double) json["output_peak_dbfs"] < -90.0) << json["output_peak_dbfs"].toString();
    EXPECT_EQ ((double) json["max_gain_reduction_db"], 0.0);
}

TEST_F (RenderReports, TextSummaryAndQuiet)
{
    const auto text = render ({ "--power", "off" });
    // -6.02 dBFS is the bursts' 0.5 peak; with power off, gain reduction is 0.
    EXPECT_NE (text.out.find ("input           peak -6.02 dBFS"), std::string::npos) << text.out;
    EXPECT_NE (text.out.find ("gain reduction  max 0.00 dB   average 0.00 dB"), std::string::npos) << text.out;
    EXPECT_NE (text.out.find ("x real time"), std::string::npos) << text.out;
    EXPECT_NE (text.out.find ("POWER OFF"), std::string::npos) << text.out;
    // A render with nothing to warn of writes nothing to standard error.
    EXPECT_TRUE (text.err.empty());

    // Deleted first so the check below proves the quiet run wrote the file.
    out.deleteFile();
    const auto quiet = render ({ "--quiet" });
    EXPECT_TRUE (quiet.out.empty() && quiet.err.empty());
    EXPECT_TRUE (out.existsAsFile());
}

TEST_F (RenderReports, FormatsAndBitDepths)
{
    struct Case
    {
        const char* input;
        int inputBits;
        const char* output;
        juce::StringArray options;
        int bits;
        bool floatingPoint;
        const char* note;
    };
    // Each case gives the input file and depth, the output file and options, and the depth and
    // sample type expected back. FLAC rows exist only when the framework is built with FLAC, and
    // 32-bit WAV input into FLAC falls to 24 bits with a warning.
    const Case cases[] = {
        { "a.wav", 16, "b.wav", {}, 16, false, nullptr },
        { "a.wav", 24, "b.aiff", {}, 24, false, nullptr },
        { "a.wav", 16, "b.wav", { "--float" }, 32, true, nullptr },
        { "a.aif", 8, "b.wav", {}, 8, false, nullptr },
#if JUCE_USE_FLAC
        { "a.aif", 8, "b.flac", {}, 8, false, nullptr },
        { "a.flac", 24, "b.wav", {}, 24, false, nullptr },
        { "a.wav", 32, "b.flac", {}, 24, false, "FLAC cannot hold the input's 32-bit floating point samples; written as 24-bit" },
#endif
        { "a.wav", 32, "b.aif", {}, 32, true, nullptr },
    };
    const auto reference = hostOutput (input, rate, [] (OrvelleProcessor&) {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " " + juce::String (c.inputBits) + " -> " + c.output);
        const auto source = scratch (c.input), target = scratch (c.output);
        writeAudio (source, input, rate, c.inputBits);
        auto arguments = c.options;
        arguments.insert (0, source.getFullPathName());
        arguments.insert (1, target.getFullPathName());
        const auto result = runCommand (arguments);
        ASSERT_EQ (result.status, 0) << result.err;
        // A warning must appear exactly in the cases that carry a note.
        EXPECT_EQ (result.err.find ("warning") != std::string::npos, c.note != nullptr) << result.err;
        if (c.note != nullptr)
        {
            EXPECT_NE (result.err.find (c.note), std::string::npos) << result.err;
        }

        const auto rendered = readAudio (target);
        EXPECT_EQ (rendered.bitsPerSample, c.bits);
        EXPECT_EQ (rendered.floatingPoint, c.floatingPoint);
        ASSERT_EQ (rendered.samples.getNumSamples(), length);
        // The sound is the processor's, within what the input's and output's depths lose.
        const float step = std::pow (2.0f, 1.0f - (float) juce::jmin (c.inputBits, c.bits));
        for (int i = 0; i < length; i += 97)
            ASSERT_NEAR (rendered.samples.getSample (1, i), reference.getSample (1, i + 32), 4.0f * step) << i;
        // Removed so a later case with the same output name writes a fresh file.
        target.deleteFile();
    }
}

TEST_F (RenderReports, PlotShowsTheRenderAtAGlance)
{
    const auto plot = scratch ("plot.png");
    render ({ "--program", "Squished", "--plot", plot.getFullPathName() });

    const auto image = juce::ImageFileFormat::loadFrom (plot);
    ASSERT_TRUE (image.isValid());
    // No plot size is passed, so these are the dimensions the command uses by itself.
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 720);
}
