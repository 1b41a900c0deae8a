/*
 * Drives one file through the processor block by block and records what happens along the way.
 * runRender reads each block into the double-precision buffer owned by BlockProcessor, records the
 * input's levels and loudness, takes the needle, processes the block, takes the host meter, then
 * skips any latency still owed before writing the rest and recording the output. The one buffer is
 * reused for every block, so these steps must keep that order, and the single-precision copy for
 * the trace and loudness feed is refilled from it each time.
 */
#include "RenderLoop.h"

#include "Interruption.h"
#include "LoudnessFeed.h"

#include <cmath>

namespace KLV::Render
{
namespace
{
    juce::AudioProcessorParameter* findGainReductionMeter (juce::AudioProcessor& processor)
    {
        // The first parameter tagged as a gain-reduction meter wins; with none, runRender records
        // a host reading of 0 for every block.
        for (auto* parameter : processor.getParameters())
            if (parameter->getCategory() == juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                return parameter;
        return nullptr;
    }

    /** The largest magnitude among the finite samples of every channel. */
    float finitePeak (const juce::AudioBuffer<double>& block, int start, int count)
    {
        // Starts at 0, so a count of 0 or a block of only NaN and infinite samples gives 0;
        // non-finite samples are skipped so that one bad value cannot stand for the whole block.
        double peak = 0.0;
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (const auto* x = block.getReadPointer (c, start), *end = x + count; x != end; ++x)
                if (std::isfinite (*x))
                    peak = juce::jmax (peak, std::abs (*x));
        return (float) peak;
    }

    /** One block through the processor in the precision it was prepared for. The files'
        samples travel in double precision, so that 32-bit whole numbers and 64-bit floating
        point come through unchanged when the processor leaves them alone; the single
        precision path narrows the block for the processor and widens what comes back. */
    class BlockProcessor
    {
    public:
        // Both buffers are sized once for the largest block, so process and narrowed must never be
        // asked for more than blockSize samples.
        BlockProcessor (juce::AudioProcessor& p, int numChannels, int blockSize)
            : processor (p), io (numChannels, blockSize), narrow (numChannels, blockSize)
        {
        }

        juce::AudioBuffer<double>& buffer() { return io; }

        void process (int numSamples)
        {
            if (processor.isUsingDoublePrecision())
            {
                // A view onto the first numSamples of io, not a copy, so the processor's output
                // lands straight in io.
                juce::AudioBuffer<double> block (io.getArrayOfWritePointers(), io.getNumChannels(), numSamples);
                processor.processBlock (block, midi);
                return;
            }
            // narrowed copies io into the float buffer and this view refers to that buffer, so the
            // processor works on it in place and the loop below widens its result back into io.
            juce::AudioBuffer<float> block (narrowed (numSamples), io.getNumChannels(), numSamples);
            processor.processBlock (block, midi);
            for (int c = 0; c < io.getNumChannels(); ++c)
                for (int i = 0; i < numSamples; ++i)
                    io.setSample (c, i, (double) narrow.getSample (c, i));
        }

        /** The block in single precision, as the level trace takes it. */
        float* const* narrowed (int numSamples)
        {
            // Only the first numSamples are copied; the rest of narrow keeps whatever an earlier
            // block left there.
            for (int c = 0; c < io.getNumChannels(); ++c)
                for (int i = 0; i < numSamples; ++i)
                    narrow.setSample (c, i, (float) io.getSample (c, i));
            return narrow.getArrayOfWritePointers();
        }

    private:
        juce::AudioProcessor& processor;
        juce::AudioBuffer<double> io;
        juce::AudioBuffer<float> narrow;
        juce::MidiBuffer midi;
    };
} // namespace

juce::Result runRender (BaseProcessor& processor, InputFile& input, OutputFile& output, const ProcessingSettings& settings,
                        RenderTrace& trace, std::atomic<juce::int64>& samplesDone, const ReadingSink& onReading)
{
    const int numChannels = input.getNumChannels();
    juce::int64 inputLength = input.getLengthInSamples(); // shorter if the file ends early
    // With compensation off the delay is 0: nothing is skipped, no tail is added, and the output
    // carries the processor's latency.
    const int delay = settings.compensateLatency ? processor.getLatencySamples() : 0;
    auto* meter = findGainReductionMeter (processor);
    auto* engine = processor.getDsp();

    trace.sampleRate = input.getSampleRate();
    trace.input.reset (inputLength);
    trace.output.reset (inputLength);
    trace.inputLoudness.reset (numChannels, input.getSampleRate());
    trace.outputLoudness.reset (numChannels, input.getSampleRate());
    trace.gainReduction.clear();
    trace.processorPeak = 0.0f;

    LoudnessFeed loudness (trace.inputLoudness, trace.outputLoudness, numChannels, input.getSampleRate(),
                           settings.loudnessOnOwnThread);
    BlockProcessor blocks (processor, numChannels, settings.blockSize);
    auto& io = blocks.buffer();

    // Runs for inputLength + delay samples. With blockSize 512, 1000 input samples and a delay of
    // 32: position 0 reads 512 and writes 480 after skipping 32; position 512 reads 488 and pads
    // with silence; position 1024 reads none and writes 8, so 1000 samples come out.
    for (juce::int64 position = 0; position < inputLength + delay;)
    {
        int count = (int) juce::jmin ((juce::int64) settings.blockSize, inputLength + delay - position);
        // The part of this block taken from the file; 0 once position has passed the input's end,
        // where the block is all silence.
        int fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, inputLength - position);

        if (interruptionSignal() != 0)
            return juce::Result::fail ("interrupted");

        // Cleared first so that the silent tail and any part a short read left unfilled are zeros.
        io.clear();
        if (fromInput > 0)
        {
            juce::String error;
            const int got = input.read (io, fromInput, error);
            if (got < 0)
                return juce::Result::fail ("reading failed at sample " + juce::String (position) + ": " + error);
            if (got < fromInput)
            {
                // The file ended early: its length becomes what was read, and count is recomputed
                // so the delay tail still follows the new end. Reading 100 of 488 at position 512
                // gives inputLength 612 and count 132.
                inputLength = position + got;
                fromInput = got;
                count = (int) juce::jmin ((juce::int64) settings.blockSize, inputLength + delay - position);
            }
        }
        // The input is traced as read, before process overwrites io.
        const float* const* in = blocks.narrowed (fromInput);
        trace.input.add (in, numChannels, 0, fromInput);
        loudness.addInput (in, 0, fromInput);

        // The needle as the editor would see it just before this block, and the host meter as
        // this block's parameter pass sets it: both describe the moment the block starts.
        GainReductionReading reading;
        // Time on the output's timeline: the first delay samples map to 0, so readings line up
        // with the compensated output.
        reading.timeSeconds = (double) juce::jmax ((juce::int64) 0, position - delay) / input.getSampleRate();
        reading.needle = engine != nullptr ? (float) engine->getMeterValue (0) : 0.0f;

        // count, not fromInput: the silent tail past the input's end is processed too, which
        // flushes the delayed samples out.
        blocks.process (count);

        reading.hostReading = meter != nullptr ? meter->getValue() : 0.0f;
        trace.gainReduction.add (reading);
        if (onReading)
            onReading (reading);

        // Samples still inside the processor's latency at the front of the output; once position
        // reaches delay this is 0.
        const int skipped = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, delay - position);
        if (count > skipped)
        {
            trace.processorPeak = juce::jmax (trace.processorPeak, finitePeak (io, skipped, count - skipped));
            // write gets writable pointers and io is narrowed for the level trace only after it
            // returns, so the output is measured on io as write left it.
            if (const auto written = output.write (io.getArrayOfWritePointers(), skipped, count - skipped); written.failed())
                return juce::Result::fail ("writing failed: " + written.getErrorMessage());
            const float* const* out = blocks.narrowed (count);
            trace.output.add (out, numChannels, skipped, count - skipped);
            loudness.addOutput (out, skipped, count - skipped);
        }

        position += count;
        // Only input samples count toward progress, so the silent tail adds nothing.
        samplesDone.fetch_add (fromInput, std::memory_order_relaxed);
    }
    loudness.finish();
    return juce::Result::ok();
}
} // namespace KLV::Render
