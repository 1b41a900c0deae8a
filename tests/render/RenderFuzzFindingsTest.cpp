#include "KeptFuzzInputs.h"
#include "RenderArgumentsCheck.h"
#include "RenderInputCheck.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

// Replay the renderer fuzzers' starting inputs and every input they found a fault with,
// checking each as the fuzzers do.
TEST (RenderFuzzFindings, EveryKeptCommandLineParsesToUsableValues)
{
    const int replayed = orvelle::test::forEachKeptFuzzInput ("render_args", [] (const juce::File& file, const juce::MemoryBlock& input) {
        EXPECT_EQ (orvelle::test::checkRenderArguments (static_cast<const std::uint8_t*> (input.getData()), input.getSize()), "")
            << file.getFileName();
    });
    EXPECT_GT (replayed, 0);
}

TEST (RenderFuzzFindings, EveryKeptInputFileRendersOrFailsCleanly)
{
    KLV::Testing::ScratchFolder scratch;
    int rendered = 0;
    const int replayed = orvelle::test::forEachKeptFuzzInput ("render_input", [&] (const juce::File& file, const juce::MemoryBlock& input) {
        EXPECT_EQ (orvelle::test::checkRenderInput (scratch.folder, static_cast<const std::uint8_t*> (input.getData()), input.getSize()), "")
            << file.getFileName();
        rendered += scratch ("out.wav").existsAsFile() ? 1 : 0;
    });
    EXPECT_GT (replayed, 0);
    EXPECT_GT (rendered, 0); // the starting inputs are real files
}
