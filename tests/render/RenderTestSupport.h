/*
 * Helpers the render tests share: a throwaway folder for each test, JUCE audio reading and
 * writing, a synthetic tone signal, an in-process run of the render command that captures its
 * output, and a reference host that runs OrvelleProcessor block by block. Tests typically write an
 * input with writeAudio, render it through runCommand, read the result back with readAudio, and
 * compare it with hostOutput on the same input. hostOutput's result includes the processor's
 * delay, so comparisons offset into it by the latency.
 */
#pragma once

#include "OrvelleProcessor.h"
#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <sstream>

namespace KLV::Testing
{
/** A folder of its own for each test, removed afterwards. */
struct ScratchFolder
{
    // A unique name under the system's temporary folder; the constructor then creates it as a
    // folder.
    juce::File folder = juce::File::createTempFile ("orvelle-render-test");

    ScratchFolder() { folder.createDirectory(); }
    // Removes everything the test left, including renders and temporary files.
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File operator() (const juce::String& name) const { return folder.getChildFile (name); }

    /** Names and contents of everything in the folder, hidden files included. */
    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock data;
            entry.getFile().loadFileAsData (data);
            // Keyed by path relative to the folder, so files in subfolders are told apart and two
            // snapshots can be compared directly.
            files[entry.getFile().getRelativePathFrom (folder)] = data;
        }
        return files;
    }
};

/** A decoded audio file. */
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

inline juce::AudioFormatManager& formats()
{
    // A single manager is shared by every test in the process, and the basic formats are
    // registered on first use.
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    // JUCE's FileOutputStream appends to an existing file, so the old file is removed first.
    file.deleteFile();
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("test cannot write " + file.getFullPathName().toStdString());
    // The writer owns the stream only once it has been created; until then the unique_ptr deletes
    // the stream on failure. The writer is destroyed on return, which finishes the file.
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

inline Audio readAudio (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
        throw std::runtime_error ("test cannot read " + file.getFullPathName().toStdString());
    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    // The buffer takes the file's channel count and full length, so a short read shows up as a
    // length mismatch in the tests.
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

/** Loud tone bursts with quiet gaps, a little different on each channel: enough to make the
    leveler work and let go. */
inline juce::AudioBuffer<float> toneBursts (int channels, int length, double rate, double amplitude = 0.5)
{
    juce::AudioBuffer<float> samples (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            // The signal is loud for the first 0.12 s of every 0.25 s and at 5% for the rest: at
            // 48 kHz, sample 6000 (t = 0.125 s) falls in a quiet gap.
            const double envelope = std::fmod (t, 0.25) < 0.12 ? 1.0 : 0.05;
            // Each channel is 55 Hz higher than the one before, so two channels sound at 220 and
            // 275 Hz.
            samples.setSample (c, i, (float) (amplitude * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 55.0 * c) * t)));
        }
    return samples;
}

/** What a host gets from a fresh processor playing `input` followed by silence, in blocks,
    with `setup` run on the processor before it is prepared. The first `latency` samples of
    the result are the processor's delay. */
inline juce::AudioBuffer<float> hostOutput (const juce::AudioBuffer<float>& input, double rate,
                                            const std::function<void (OrvelleProcessor&)>& setup,
                                            int trailingSilence = 32, int blockSize = 512, bool doublePrecision = false,
                                            std::vector<float>* meterReadings = nullptr)
{
    OrvelleProcessor processor;
    // `setup` runs before the layout is set and before prepareToPlay, so the processor is prepared
    // already at its settings, as a host that loads a session and then plays.
    setup (processor);
    const auto set = juce::AudioChannelSet::canonicalChannelSet (input.getNumChannels());
    processor.setBusesLayout ({ { set }, { set } });
    processor.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    const int channels = input.getNumChannels();
    // The trailing silence lets the last input samples come out past the processor's delay.
    const int total = input.getNumSamples() + trailingSilence;
    juce::AudioBuffer<float> out (channels, total);
    out.clear();
    for (int c = 0; c < channels; ++c)
        out.copyFrom (c, 0, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block is shorter: 24000 samples plus 32 of silence at 512 per block gives 46
        // full blocks and one of 480.
        const int n = juce::jmin (blockSize, total - start);
        if (doublePrecision)
        {
            juce::AudioBuffer<double> block (channels, n);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, out.getSample (c, start + i));
            processor.processBlock (block, midi);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    out.setSample (c, start + i, (float) block.getSample (c, i));
        }
        else
        {
            // The float path processes in place through a buffer that points into `out` at
            // `start`; the double path copies each block into a double buffer and back.
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), channels, start, n);
            processor.processBlock (block, midi);
        }
        if (meterReadings != nullptr)
            meterReadings->push_back (processor.getParameters()[0]->getValue());
    }
    return out;
}

/** The command's exit status and what it printed. */
struct CommandResult
{
    int status = -1;
    std::string out, err;
};

inline CommandResult runCommand (const juce::StringArray& arguments)
{
    std::ostringstream out, err;
    // The command runs in this process and writes to string streams instead of the terminal, so a
    // test can inspect both streams and the status.
    Render::Console console { out, err, false };
    CommandResult result;
    result.status = Render::runRenderCommand (arguments, console);
    result.out = out.str();
    result.err = err.str();
    return result;
}
} // namespace KLV::Testing
