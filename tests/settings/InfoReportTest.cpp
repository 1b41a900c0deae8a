/*
 * Checks the plain-text report built from a processor. It must have eleven lines in a fixed order,
 * with blank lines between sections and no trailing newline. The set-up section must reflect what
 * the processor was prepared with, and the format line must follow the wrapper type set before
 * construction.
 */
#include "InfoReport.h"
#include "OrvelleProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KLV;

namespace
{
// Splits on newlines only and keeps the empty entries between consecutive breaks, which the
// blank-line checks rely on.
juce::StringArray linesOf (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, "\n", {});
}
} // namespace

TEST (InformationReport, NamesThePluginItsSurroundingsAndThePreparedSetUp)
{
    OrvelleProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    const auto report = InfoReport::build (processor);
    const auto lines = linesOf (report);

    ASSERT_EQ (lines.size(), 11) << report;
    EXPECT_EQ (lines[0], "Plugin: Orvelle");
    EXPECT_EQ (lines[1], "Version: 3.0.0 BUILD 336");
    EXPECT_EQ (lines[2], "Format: Undefined");
    EXPECT_EQ (lines[3], "");
    EXPECT_EQ (lines[4], "OS: " + juce::SystemStats::getOperatingSystemName() + " (" + juce::SystemStats::getCpuModel() + " "
                             + juce::SystemStats::getCpuVendor() + ")");
    EXPECT_EQ (lines[5], "");
    EXPECT_EQ (lines[6], "Host: Unknown");
    EXPECT_EQ (lines[7], "");
    EXPECT_EQ (lines[8], "Channel Config: 2-2");
    EXPECT_EQ (lines[9], "Blocksize: 512 Samples");
    EXPECT_EQ (lines[10], "Samplerate: 48000 Hz");
    EXPECT_FALSE (report.endsWith ("\n"));
}

TEST (InformationReport, ReportsTheSetUpAsPrepared)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        juce::AudioChannelSet layout;
        const char* ending;
    };
    const Case cases[] {
        { 0.0, 0, juce::AudioChannelSet::stereo(), "Channel Config: 0-0\nBlocksize: 0 Samples\nSamplerate: 0 Hz" },
        { 44100.5, 64, juce::AudioChannelSet::stereo(), "Channel Config: 2-2\nBlocksize: 64 Samples\nSamplerate: 44100 Hz" },
        { 192000.0, 4096, juce::AudioChannelSet::mono(), "Channel Config: 1-1\nBlocksize: 4096 Samples\nSamplerate: 192000 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ending);
        OrvelleProcessor processor;
        processor.setBusesLayout ({ { c.layout }, { c.layout } });

        // The zero case is never prepared, so the report shows 0-0 channels, block size and rate
        // even with a stereo layout set. The 44100.5 case shows the rate printed as whole hertz.
        if (c.sampleRate > 0.0)
            processor.prepareToPlay (c.sampleRate, c.blockSize);

        EXPECT_TRUE (InfoReport::build (processor).endsWith (juce::String ("\n\n") + c.ending)) << InfoReport::build (processor);
    }
}

TEST (InformationReport, NamesTheFormatTheHostLoaded)
{
    // The wrapper type is a process-wide setting read when a processor is built. It is put back to
    // Undefined right after construction so other tests see Undefined.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    const auto processor = std::make_unique<OrvelleProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_TRUE (InfoReport::build (*processor).contains ("\nFormat: VST3\n"));
}
