// The manual, the manual page, the README and --help describe what this build does.
#include "RenderOptions.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr double rate = 48000.0;

/** The lines that show how to call the renderer, in a file of the source. */
juce::String synopsisIn (const char* path)
{
    // Loads the file from the source tree and turns CRLF into LF, so the blank-line search below
    // also works on files saved with Windows line endings.
    const auto text = juce::File (ORVELLE_SOURCE_FOLDER).getChildFile (path).loadFileAsString().replace ("\r\n", "\n");
    // Keeps the marker itself in the result; if the marker is missing the result is empty, and the
    // checks on "--out-dir DIR" below then fail.
    const auto from = text.fromFirstOccurrenceOf ("orvelle-render IN OUT", true, false);
    // The synopsis ends at whichever comes first, a blank line or a Markdown code fence; when one
    // is absent, indexOf gives -1 and the text's full length stands in for it.
    const int end = juce::jmin (from.indexOf ("\n\n") < 0 ? from.length() : from.indexOf ("\n\n"),
                                from.indexOf ("```") < 0 ? from.length() : from.indexOf ("```"));
    return from.substring (0, end);
}
} // namespace

TEST (RenderManual, EveryOptionIsInTheSynopses)
{
    // Each option is paired with a sample value, or nullptr for flags; without the value the
    // parser would read "in.wav" as the option's argument.
    const std::pair<const char*, const char*> options[] = {
        { "--gain", "1" }, { "--peak", "1" }, { "--mode", "limit" }, { "--power", "on" }, { "--program", "Voice" },
        { "--state", "s" }, { "--save-state", "s" }, { "--block", "64" }, { "--double", nullptr },
        { "--no-latency-compensation", nullptr }, { "--float", nullptr }, { "--encoding", "24" }, { "--quality", "5" },
        { "--dither", "none" }, { "--gr-csv", "g.csv" }, { "--plot", "p.png" },
        { "--json", nullptr }, { "--quiet", nullptr }, { "--out-dir", "d" }, { "--jobs", "2" }, { "--keep-going", nullptr },
        { "--force", nullptr }, { "--version", nullptr },
    };
    const auto manual = synopsisIn ("docs/manual/manual.md");
    const auto readme = synopsisIn ("README.md");
    // The manual page writes hyphens as "\-" for roff, so they are unescaped before any "--name"
    // is searched for.
    const auto manualPage = juce::File (ORVELLE_SOURCE_FOLDER).getChildFile ("resources/linux/orvelle-render.1")
                                .loadFileAsString().replace ("\\-", "-");
    ASSERT_TRUE (manual.contains ("--out-dir DIR")) << manual;
    ASSERT_TRUE (readme.contains ("--out-dir DIR")) << readme;

    for (const auto& [name, value] : options)
    {
        juce::StringArray arguments { name };
        if (value != nullptr)
            arguments.add (value);
        arguments.addArray ({ "in.wav", "out.wav" });
        // Only an "unknown option" error fails the test; other errors, such as files that do not
        // exist, are allowed.
        EXPECT_FALSE (Render::parseOptions (arguments).error.contains ("unknown option")) << name;

        // The two leading spaces mean the option must begin an indented line of the usage text,
        // not just appear somewhere in it.
        EXPECT_TRUE (Render::usageText().contains (juce::String ("  ") + name)) << name;
        EXPECT_TRUE (manual.contains (name)) << name;
        EXPECT_TRUE (readme.contains (name)) << name;
        EXPECT_TRUE (manualPage.contains (name)) << name << " in the manual page";
    }
}

TEST (RenderManual, GainReductionRowsFollowTheBlockSize)
{
    ScratchFolder scratch;
    const auto in = scratch ("in.wav"), csv = scratch ("gr.csv");
    const int length = 10000;
    writeAudio (in, toneBursts (2, length, rate), rate, 24);

    for (int block : { 100, 512, 4096 })
    {
        SCOPED_TRACE (block);
        const auto result = runCommand ({ in.getFullPathName(), scratch ("out.wav").getFullPathName(), "--block",
                                          juce::String (block), "--gr-csv", csv.getFullPathName() });
        ASSERT_EQ (result.status, 0) << result.err;
        juce::StringArray lines;
        lines.addLines (csv.loadFileAsString().trimEnd());
        // Rows after the header are the blocks covering length plus 32 samples, rounded up; with a
        // block of 4096: (10000 + 32 + 4095) / 4096 = 3.
        EXPECT_EQ (lines.size() - 1, (length + 32 + block - 1) / block);
        // The third data row's time is two blocks less 32 samples; with a block of 100 that is 168
        // / 48000 = 0.0035 s.
        EXPECT_NEAR (lines[3].upToFirstOccurrenceOf (",", false, false).getDoubleValue(), (2 * block - 32) / rate, 1e-6);
    }
}

TEST (RenderManual, DoubleGivesTheSameFloatOutputBecauseTheEngineIsDoubleEitherWay)
{
    // 32-bit float in and out: both paths round the engine's result to float once. (A 24-bit
    // output may differ by a step where that rounding tips a sample, as the manual says.)
    ScratchFolder scratch;
    const auto in = scratch ("in.wav"), single = scratch ("single.wav"), wide = scratch ("double.wav");
    writeAudio (in, toneBursts (2, 20000, rate), rate, 32);
    ASSERT_EQ (runCommand ({ in.getFullPathName(), single.getFullPathName(), "--program", "Voice" }).status, 0);
    ASSERT_EQ (runCommand ({ in.getFullPathName(), wide.getFullPathName(), "--program", "Voice", "--double" }).status, 0);
    juce::MemoryBlock a, b;
    single.loadFileAsData (a);
    wide.loadFileAsData (b);
    // Compares the whole files byte for byte, headers included, not just their samples.
    EXPECT_TRUE (a == b);
}
