// Real-time factor of orvelle-render from file to file: reading, the processor, writing.
#include "DemoPhrase.h"
#include "RenderCommand.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sstream>

namespace
{
// Each iteration is counted as fileSeconds of audio per file rendered in realtime_x.
constexpr double sampleRate = 48000.0;
constexpr double fileSeconds = 30.0;
constexpr int batchFiles = 4;

/** Stereo 48 kHz 24-bit WAV files of drums and speech together, made once per run. */
struct Material
{
    // A unique temporary path, used below as the directory that holds every file.
    juce::File folder = juce::File::createTempFile ("orvelle-render-bench");
    juce::StringArray files;

    Material()
    {
        folder.createDirectory();
        auto audio = KLV::Demo::drumLoop (sampleRate, fileSeconds);
        const auto speech = KLV::Demo::speechPhrase (sampleRate, fileSeconds);
        // Mixes the speech into the drum loop, channel by channel, over the drum loop's length.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.addFrom (c, 0, speech, c, 0, audio.getNumSamples());

        for (int f = 0; f < batchFiles; ++f)
        {
            const auto file = folder.getChildFile ("in" + juce::String (f) + ".wav");
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
            // When created, the writer owns the stream, so the unique_ptr gives it up to avoid a
            // double delete.
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            files.add (file.getFullPathName());
        }
        // The output directory the batch renders into.
        folder.getChildFile ("out").createDirectory();
    }

    // Runs at program exit, removing the inputs and every rendered output.
    ~Material() { folder.deleteRecursively(); }
};

Material& material()
{
    // Built on first use only, so both benchmarks share one set of files.
    static Material m;
    return m;
}

void run (const juce::StringArray& arguments)
{
    std::ostringstream out, err;
    KLV::Render::Console console { out, err, false };
    // A nonzero return throws with the captured error text, so a failed render is never timed as a
    // success.
    if (KLV::Render::runRenderCommand (arguments, console) != 0)
        throw std::runtime_error (err.str());
}

void renderOneFile (benchmark::State& state)
{
    auto& m = material();
    const auto output = m.folder.getChildFile ("out.wav").getFullPathName();
    for (auto _ : state)
        run ({ m.files[0], output, "--program", "Voice", "--quiet" });
    // kIsRate divides by the measured time, giving seconds of audio per second.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * fileSeconds, benchmark::Counter::kIsRate);
}

void renderBatch (benchmark::State& state)
{
    auto& m = material();
    juce::StringArray arguments { "--out-dir", m.folder.getChildFile ("out").getFullPathName(), "--jobs",
                                  juce::String (state.range (0)), "--program", "Voice", "--quiet" };
    // The input files follow the options.
    arguments.addArray (m.files);
    for (auto _ : state)
        run (arguments);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * fileSeconds * batchFiles,
                                                       benchmark::Counter::kIsRate);
}
} // namespace

// realtime_x per second of the process's processor time (what one core gives), and per
// second of the clock (what the user waits, shared machine and all).
BENCHMARK (renderOneFile)->MeasureProcessCPUTime()->MinTime (3.0)->Unit (benchmark::kMillisecond);
// Same as above but timed by the wall clock.
BENCHMARK (renderOneFile)->MeasureProcessCPUTime()->UseRealTime()->MinTime (3.0)->Unit (benchmark::kMillisecond);
// One and two jobs, timed by the wall clock.
BENCHMARK (renderBatch)->ArgName ("jobs")->Arg (1)->Arg (2)->MeasureProcessCPUTime()->UseRealTime()->MinTime (3.0)->Unit (benchmark::kMillisecond);
