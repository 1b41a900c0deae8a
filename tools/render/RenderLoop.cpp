#include "RenderLoop.h"

#include "Interruption.h"
#include "LoudnessFeed.h"

#include <array>

namespace KLV::Render
{
namespace
{
    juce::AudioProcessorParameter* findGainReductionMeter (juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (parameter->getCategory() == juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                return parameter;
        return nullptr;
    }

    /** One block through the processor in the precision it was prepared for. The double
        path widens the block, processes it and rounds it back for the writer. */
    class BlockProcessor
    {
    public:
        BlockProcessor (juce::AudioProcessor& p, int numChannels, int blockSize)
            : processor (p), io (numChannels, blockSize)
        {
            if (processor.isUsingDoublePrecision())
                wide.setSize (numChannels, blockSize);
        }

        juce::AudioBuffer<float>& buffer() { return io; }

        void process (int numSamples)
        {
            if (processor.isUsingDoublePrecision())
            {
                juce::AudioBuffer<double> block (wide.getArrayOfWritePointers(), wide.getNumChannels(), numSamples);
                for (int c = 0; c < io.getNumChannels(); ++c)
                    for (int i = 0; i < numSamples; ++i)
                        block.setSample (c, i, (double) io.getSample (c, i));
                processor.processBlock (block, midi);
                for (int c = 0; c < io.getNumChannels(); ++c)
                    for (int i = 0; i < numSamples; ++i)
                        io.setSample (c, i, (float) block.getSample (c, i));
            }
            else
            {
                juce::AudioBuffer<float> block (io.getArrayOfWritePointers(), io.getNumChannels(), numSamples);
                processor.processBlock (block, midi);
            }
        }

    private:
        juce::AudioProcessor& processor;
        juce::AudioBuffer<float> io;
        juce::AudioBuffer<double> wide;
        juce::MidiBuffer midi;
    };
} // namespace

juce::Result runRender (BaseProcessor& processor, juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                        const ProcessingSettings& settings, RenderTrace& trace, std::atomic<juce::int64>& samplesDone)
{
    const int numChannels = (int) reader.numChannels;
    const juce::int64 inputLength = reader.lengthInSamples;
    const int delay = settings.compensateLatency ? processor.getLatencySamples() : 0;
    const juce::int64 total = inputLength + delay;
    auto* meter = findGainReductionMeter (processor);
    auto* engine = processor.getDsp();

    trace.sampleRate = reader.sampleRate;
    trace.input.reset (inputLength);
    trace.output.reset (inputLength);
    trace.inputLoudness.reset (numChannels, reader.sampleRate);
    trace.outputLoudness.reset (numChannels, reader.sampleRate);
    trace.readings.clear();
    trace.readings.reserve ((size_t) (total / settings.blockSize + 1));

    LoudnessFeed loudness (trace.inputLoudness, trace.outputLoudness, numChannels, reader.sampleRate,
                           settings.loudnessOnOwnThread);
    BlockProcessor blocks (processor, numChannels, settings.blockSize);
    auto& io = blocks.buffer();

    for (juce::int64 position = 0; position < total;)
    {
        const int count = (int) juce::jmin ((juce::int64) settings.blockSize, total - position);
        const int fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, inputLength - position);

        if (interruptionSignal() != 0)
            return juce::Result::fail ("interrupted");

        io.clear();
        if (fromInput > 0 && ! reader.read (io.getArrayOfWritePointers(), numChannels, position, fromInput))
            return juce::Result::fail ("reading failed at sample " + juce::String (position));
        trace.input.add (io.getArrayOfReadPointers(), numChannels, 0, fromInput);
        loudness.addInput (io.getArrayOfReadPointers(), 0, fromInput);

        // The needle as the editor would see it just before this block, and the host meter as
        // this block's parameter pass sets it: both describe the moment the block starts.
        GainReductionReading reading;
        reading.timeSeconds = (double) juce::jmax ((juce::int64) 0, position - delay) / reader.sampleRate;
        reading.needle = engine != nullptr ? (float) engine->getMeterValue (0) : 0.0f;

        blocks.process (count);

        reading.hostReading = meter != nullptr ? meter->getValue() : 0.0f;
        trace.readings.push_back (reading);

        const int skipped = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, delay - position);
        if (count > skipped)
        {
            const float* const* out = io.getArrayOfReadPointers();
            std::array<const float*, 2> from { out[0] + skipped, out[numChannels - 1] + skipped };
            if (! writer.writeFromFloatArrays (from.data(), numChannels, count - skipped))
                return juce::Result::fail ("writing failed");
            trace.output.add (out, numChannels, skipped, count - skipped);
            loudness.addOutput (out, skipped, count - skipped);
        }

        position += count;
        samplesDone.fetch_add (fromInput, std::memory_order_relaxed);
    }
    loudness.finish();
    return juce::Result::ok();
}
} // namespace KLV::Render
