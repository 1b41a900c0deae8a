/*
 * Checks how the command line becomes render options. readCommandLine turns argc and argv into an
 * argument list and refuses any argument that is not UTF-8, and parseOptions turns that list into
 * options or an error. The tests cover the defaults, every option in both its separate and its '='
 * spelling, batch mode, help and version, and the usage and version texts.
 */
#include "CommandLine.h"
#include "RenderOptions.h"

#include <gtest/gtest.h>

using namespace KLV::Render;

TEST (RenderOptions, DefaultsForTwoFiles)
{
    const auto parsed = parseOptions ({ "in.wav", "out.wav" });
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ (o.inputs, juce::StringArray ({ "in.wav" }));
    EXPECT_EQ (o.output, "out.wav");
    EXPECT_FALSE (o.isBatch());
    EXPECT_EQ (o.processing.blockSize, 512);
    EXPECT_FALSE (o.processing.doublePrecision);
    EXPECT_TRUE (o.processing.compensateLatency);
    // Dials left unset are empty optionals, distinct from a value given as 0 or false.
    EXPECT_FALSE (o.controls.gain || o.controls.peakReduction || o.controls.limit || o.controls.powerOn);
    EXPECT_EQ (o.jobs, 0);
}

TEST (RenderOptions, EveryOptionInBothSpellings)
{
    // Options may come before, between and after files. -- ends option parsing, so the following
    // -out.wav is taken as the output, and LIMIT is accepted in capitals.
    const auto parsed = parseOptions ({ "--gain", "4.5", "--peak=10", "in.wav", "--mode", "LIMIT", "--power=off",
                                        "--program", "Voice", "--double", "--block=64", "--no-latency-compensation",
                                        "--float", "--gr-csv", "gr.csv", "--plot=p.png", "--quiet", "--json", "--", "-out.wav" });
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    const auto& o = parsed.options;
    EXPECT_EQ (*o.controls.gain, 4.5);
    EXPECT_EQ (*o.controls.peakReduction, 10.0);
    EXPECT_TRUE (*o.controls.limit);
    EXPECT_FALSE (*o.controls.powerOn);
    EXPECT_EQ (o.controls.program, "Voice");
    EXPECT_TRUE (o.processing.doublePrecision);
    EXPECT_EQ (o.processing.blockSize, 64);
    EXPECT_FALSE (o.processing.compensateLatency);
    EXPECT_TRUE (o.encoding.encoding == "float" && o.quiet && o.json);
    EXPECT_EQ (o.gainReductionCsv, "gr.csv");
    EXPECT_EQ (o.plot, "p.png");
    EXPECT_EQ (o.output, "-out.wav");
}

TEST (RenderOptions, BatchTakesEveryFileAsAnInput)
{
    const auto parsed = parseOptions ({ "a.wav", "--out-dir", "rendered", "b.flac", "--jobs", "3", "c.aiff", "--mode", "comp" });
    ASSERT_TRUE (parsed.error.isEmpty()) << parsed.error;
    EXPECT_TRUE (parsed.options.isBatch());
    EXPECT_EQ (parsed.options.inputs, juce::StringArray ({ "a.wav", "b.flac", "c.aiff" }));
    EXPECT_EQ (parsed.options.jobs, 3);
    // --mode comp fills the optional with false, which differs from the mode being absent.
    EXPECT_FALSE (*parsed.options.controls.limit);
}

TEST (RenderOptions, HelpAndVersionNeedNoFilesAndTheFirstAnswerWins)
{
    // As the arguments are read in order: what comes first is answered, whatever follows.
    const struct
    {
        juce::StringArray arguments;
        bool help, version;
        const char* error;
    } cases[] = {
        { { "--help" }, true, false, "" },
        { { "--version" }, false, true, "" },
        { { "--help", "--bogus" }, true, false, "" },
        { { "in.wav", "--version", "--gain", "eleven" }, false, true, "" },
        { { "--bogus", "--help" }, false, false, "unknown option '--bogus'" },
        { { "--gain", "11", "--version" }, false, false, "--gain must be a number from 0 to 10" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto parsed = parseOptions (c.arguments);
        // startsWith an empty string is always true, so the next line is what requires the error
        // to be empty in those cases.
        EXPECT_TRUE (parsed.error.startsWith (c.error)) << parsed.error;
        EXPECT_EQ (parsed.error.isEmpty(), juce::String (c.error).isEmpty()) << parsed.error;
        EXPECT_EQ (parsed.options.help, c.help);
        EXPECT_EQ (parsed.options.version, c.version);
    }
    EXPECT_TRUE (usageText().contains ("--out-dir DIR"));
    // The version text must begin with the program name and the plugin's version string, joined by
    // adjacent-literal concatenation.
    EXPECT_TRUE (versionText().startsWith ("orvelle-render " JucePlugin_VersionString)) << versionText();
}

TEST (RenderOptions, ArgumentsThatAreNotUtf8AreRefusedByNumber)
{
    const char* utf8[] = { "orvelle-render", "M\xc3\xbcller.wav", "out.wav" };
    // argv[0], the program name, is dropped, leaving two arguments.
    auto line = readCommandLine (3, utf8);
    EXPECT_EQ (line.error, "");
    ASSERT_EQ (line.arguments.size(), 2);
    EXPECT_EQ (line.arguments[0], juce::String::fromUTF8 ("M\xc3\xbcller.wav"));
    EXPECT_EQ (line.arguments[1], "out.wav");

    // The same name in Latin-1 (the framework's conversion wrote past its buffer on it), and a
    // lead byte without its continuation bytes.
    for (const char* name : { "M\xfcller.wav", "in\xe2\x82.wav" })
    {
        const char* other[] = { "orvelle-render", "in.wav", name };
        line = readCommandLine (3, other);
        // Numbering counts argv with the program name as 0, so the third entry is argument 2; on
        // error no arguments are kept.
        EXPECT_TRUE (line.error.startsWith ("argument 2 is not UTF-8 text")) << line.error;
        EXPECT_TRUE (line.arguments.isEmpty());
    }
}
