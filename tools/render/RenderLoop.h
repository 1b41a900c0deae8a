#pragma once

#include "BaseProcessor.h"
#include "RenderOptions.h"
#include "RenderTrace.h"

#include "InputFile.h"
#include "OutputFile.h"

#include <atomic>
#include <functional>

namespace KLV::Render
{
/** Where each block's gain-reduction reading goes as it is taken. */
using ReadingSink = std::function<void (const GainReductionReading&)>;

/** Runs every sample of `input` through a prepared `processor` in blocks, as a host plays a
    track, and writes what comes out. With latency compensation the processor's delay is
    dropped from the front and silence is fed in at the end until the last input sample has
    come out, so the output has the input's length and lines up with it sample for sample.
    An input that ends before its header said (a file cut short) ends the render there, with
    nothing made up in its place. The output's levels and loudness are measured on the samples
    as the file holds them, after its rounding and dither.
    `samplesDone` counts input samples consumed, for a progress display, and `onReading`, when
    set, gets each block's gain-reduction reading as it is taken. An interruption
    (Interruption.h) stops it at the next block with a failure. */
juce::Result runRender (BaseProcessor& processor, InputFile& input, OutputFile& output, const ProcessingSettings& settings,
                        RenderTrace& trace, std::atomic<juce::int64>& samplesDone, const ReadingSink& onReading = {});
} // namespace KLV::Render
