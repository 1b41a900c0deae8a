// Results go to standard output, warnings to standard error, where --quiet and --json leave them.
#include "RenderTestSupport.h"
#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
// Rate for every input file written in these tests.
constexpr double rate = 48000.0;
}

class RenderMessages : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    // Built from scratch, which is declared first so that it exists when these initialisers run.
    juce::File in = scratch ("in.wav"), out = scratch ("out.wav");

    // Returns the whole result without checking the status, so each test asserts on it itself.
    CommandResult render (juce::StringArray extra)
    {
        extra.insert (0, in.getFullPathName());
        extra.insert (1, out.getFullPathName());
        return runCommand (extra);
    }
};

TEST_F (RenderMessages, AClippingFileIsWarnedOfWhateverTheOptions)
{
    // GAIN 10 on a loud tone drives the processor far above full scale; the 24-bit file clips.
    writeAudio (in, toneBursts (2, 24000, rate, 0.9), rate, 24);
    // summaryExpected holds only when neither --quiet nor --json is given; jsonExpected holds
    // whenever --json is given, because --quiet does not silence JSON.
    struct Case
    {
        juce::StringArray options;
        bool summaryExpected, jsonExpected;
    };
    const Case cases[] = { { { "--gain", "10" }, true, false },
                           { { "--gain", "10", "--quiet" }, false, false },
                           { { "--gain", "10", "--json" }, false, true },
                           { { "--gain", "10", "--json", "--quiet" }, false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        const auto result = render (c.options);
        ASSERT_EQ (result.status, 0) << result.err;
        const auto err = juce::String (result.err);
        // In every case, including --quiet, the warning goes to standard error and begins with the
        // program name and the input path.
        EXPECT_TRUE (err.startsWith ("orvelle-render: warning: " + in.getFullPathName() + ": the output peaks at +")) << err;
        EXPECT_TRUE (err.contains ("clips there")) << err;

        const auto out_ = juce::String (result.out);
        // Standard output mentions the peak exactly when a summary or JSON is printed; with
        // --quiet alone it stays empty of it.
        EXPECT_EQ (out_.contains ("peak"), c.summaryExpected || c.jsonExpected) << out_;
        // The clipping words may reach standard output only inside the JSON, whose note field
        // carries them.
        EXPECT_FALSE (out_.contains ("clips there") && ! c.jsonExpected) << "a warning is not a result: " << out_;
        if (c.jsonExpected)
        {
            EXPECT_TRUE (juce::JSON::parse (out_).isObject()) << out_;
        }
    }
}

TEST_F (RenderMessages, ValuesThatAreNotNumbersAreNamedAndLeftOutOfTheLevels)
{
    auto input = toneBursts (2, 9600, rate, 0.5);
    // Three non-finite samples across both channels, one NaN and two infinities of opposite sign,
    // matching the count of 3 in the message.
    input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 2000, std::numeric_limits<float>::infinity());
    input.setSample (1, 3000, -std::numeric_limits<float>::infinity());
    writeAudio (in, input, rate, 32);

    const auto result = render ({ "--json", "--quiet" });
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (juce::String (result.err).contains ("holds 3 values that are not a finite number (NaN or infinity)")) << result.err;

    const auto json = juce::JSON::parse (juce::String (result.out));
    // The bursts peak at 0.5, and 20 log10 0.5 = -6.02 dBFS, so the infinities were left out of
    // the peak rather than dominating it.
    EXPECT_NEAR ((double) json["input_peak_dbfs"], -6.02, 0.05) << result.out;
    // A NaN would turn any sum into NaN, so finite RMS and loudness show the non-finite samples
    // were skipped there too.
    EXPECT_TRUE (std::isfinite ((double) json["input_rms_dbfs"])) << result.out;
    EXPECT_TRUE (std::isfinite ((double) json["input_integrated_lufs"])) << result.out;
}

TEST_F (RenderMessages, WhatTheOutputFormatCannotHoldIsAWarningToo)
{
    // Floating-point samples written as FLAC become whole numbers: said on standard error,
    // also with --quiet, and nothing on standard output.
    writeAudio (in, toneBursts (2, 9600, rate, 0.5), rate, 32);
    const auto flac = scratch ("out.flac");
    const auto result = runCommand ({ in.getFullPathName(), flac.getFullPathName(), "--quiet" });
    ASSERT_EQ (result.status, 0) << result.err;
    const auto err = juce::String (result.err);
    EXPECT_TRUE (err.startsWith ("orvelle-render: warning: " + in.getFullPathName() + ": ")) << err;
    EXPECT_TRUE (err.contains ("FLAC cannot hold")) << err;
    // --quiet empties standard output, but the format warning still reaches standard error.
    EXPECT_TRUE (result.out.empty()) << result.out;
}

TEST_F (RenderMessages, ResultsThatCannotBeWrittenFailTheRun)
{
    // As standard output on a full disk: the files are rendered, but nobody reads the report.
    writeAudio (in, toneBursts (2, 4800, rate, 0.5), rate, 24);
    std::ostringstream err;
    // An ostream built with no buffer has badbit set from the start, so every write to it fails,
    // like standard output on a full disk.
    std::ostream unwritable (nullptr);
    Render::Console console { unwritable, err, false };
    // The file is rendered, but the JSON can't be written, so the command returns 1 and says why
    // on the working error stream.
    EXPECT_EQ (Render::runRenderCommand ({ in.getFullPathName(), out.getFullPathName(), "--json" }, console), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("the results could not be written to standard output")) << err.str();
    // Even --version, which only prints text, fails when that text cannot be written.
    EXPECT_EQ (Render::runRenderCommand ({ "--version" }, console), 1);
}

TEST_F (RenderMessages, WarningsSayWhatIsTrueOfEachFormat)
{
    writeAudio (in, toneBursts (2, 24000, rate, 0.9), rate, 24);
    struct Case
    {
        const char* output;
        juce::StringArray options;
        const char* words; // in the warning
        // When not null, these words must be absent from the warning; the MP3 case uses it to
        // require that the warning does not suggest --float.
        const char* notWords;
    };
    // Each output gets the wording that is true of it. MP3 keeps the level. 24-bit WAV and FLAC
    // clip, with different --float advice. WAV ignores --quality. A 24-bit .aifc is written as
    // plain AIFF.
    const Case cases[] = {
        { "out.mp3", { "--gain", "10" }, "the MP3 file keeps it, but players that stop at full scale clip it", "--float" },
        { "out.flac", { "--gain", "10" }, "the 24-bit file clips there (--float keeps it in a .wav, .caf or .w64 file)", nullptr },
        { "out.wav", { "--gain", "10" }, "the 24-bit file clips there (--float keeps it)", nullptr },
        { "out.wav", { "--quality", "3" }, "--quality sets Ogg Vorbis, Opus and MP3 outputs; a WAV file", nullptr },
        { "out.aifc", {}, "this 24-bit file is a plain AIFF", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        auto arguments = c.options;
        arguments.insert (0, in.getFullPathName());
        arguments.insert (1, scratch (c.output).getFullPathName());
        const auto result = runCommand (arguments);
        ASSERT_EQ (result.status, 0) << result.err;
        EXPECT_TRUE (juce::String (result.err).contains (c.words)) << result.err;
        EXPECT_FALSE (c.notWords != nullptr && juce::String (result.err).contains (c.notWords)) << result.err;
    }

    // Opus is not Vorbis, though both live in Ogg files.
    const auto broadcast = scratch ("broadcast.wav");
    // A 16-bit WAV carrying a broadcast extension, set through libsndfile's SFC_SET_BROADCAST_INFO
    // with a filled description.
    writeSoundFile (broadcast, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, (int) rate, stereoTone (4800, (int) rate), [] (SNDFILE* file) {
        SF_BROADCAST_INFO info {};
        std::strcpy (info.description, "a take");
        sf_command (file, SFC_SET_BROADCAST_INFO, &info, sizeof (info));
    });
    const auto opus = runCommand ({ broadcast.getFullPathName(), scratch ("out.opus").getFullPathName() });
    ASSERT_EQ (opus.status, 0) << opus.err;
    // The warning for an .opus output must name Opus, not Vorbis.
    EXPECT_TRUE (juce::String (opus.err).contains ("Ogg Opus files cannot hold the input's broadcast extension")) << opus.err;
}
