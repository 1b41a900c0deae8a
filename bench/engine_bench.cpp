// Real-time factor of the engine: seconds of audio processed per second of computing.
#include "OrvelleProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
// The engine only keeps a reference to its processor; one instance serves every case.
KLV::OrvelleProcessor* owningProcessor = nullptr;

/** An engine with a block of audio to process in place: a sine with GAIN and PEAK
    REDUCTION at 6, the same on every channel. */
template <typename Sample>
struct BenchEngine
{
    static constexpr int blockSize = 512;

    BenchEngine (double sampleRate, int numChannels)
        : rate (sampleRate), audio ((size_t) numChannels, std::vector<Sample> (blockSize))
    {
        engine.prepareToPlay (rate, blockSize, numChannels, numChannels);
        engine.parameterChanged (1, 0.6f);
        engine.parameterChanged (2, 0.6f);
        for (auto& channel : audio)
            pointers.push_back (channel.data());
    }

    void fill (double amplitude)
    {
        for (int i = 0; i < blockSize; ++i, phase += 0.0571)
            for (auto& channel : audio)
                channel[(size_t) i] = (Sample) (amplitude * std::sin (phase));
    }

    void process()
    {
        if constexpr (std::is_same_v<Sample, float>)
            engine.processFloat (blockSize, pointers.data(), pointers.data());
        else
            engine.processDouble (blockSize, pointers.data(), pointers.data());
        benchmark::DoNotOptimize (audio[0][0]);
    }

    double rate;
    KLV::OrvelleDsp engine { *owningProcessor };
    std::vector<std::vector<Sample>> audio;
    std::vector<Sample*> pointers;
    double phase = 0.0;
};

template <typename Sample>
void engineRealTime (benchmark::State& state)
{
    const bool silenceAfterLoud = state.range (2) != 0;
    BenchEngine<Sample> bench ((double) state.range (0), (int) state.range (1));

    // The processor runs the engine with denormals flushed; so does the benchmark.
    juce::ScopedNoDenormals noDenormals;
    if (silenceAfterLoud)
    {
        for (int b = 0; b < (int) (bench.rate / bench.blockSize); ++b)
        {
            bench.fill (0.9);
            bench.process();
        }
    }

    for (auto _ : state)
    {
        bench.fill (silenceAfterLoud ? 0.0 : 0.5);
        bench.process();
    }

    const double audioSeconds = (double) state.iterations() * bench.blockSize / bench.rate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

/** Stereo against mono at 48 kHz, block by block in turn, so both meet the same load on a
    shared machine. stereo_over_mono is the stereo real-time factor over the mono one. */
template <typename Sample>
void stereoOverMono (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    BenchEngine<Sample> mono (48000.0, 1), stereo (48000.0, 2);
    juce::ScopedNoDenormals noDenormals;
    Clock::duration monoTime {}, stereoTime {};

    for (auto _ : state)
    {
        mono.fill (0.5);
        stereo.fill (0.5);
        const auto start = Clock::now();
        mono.process();
        const auto middle = Clock::now();
        stereo.process();
        const auto end = Clock::now();
        monoTime += middle - start;
        stereoTime += end - middle;
    }

    const double audioSeconds = (double) state.iterations() * mono.blockSize / mono.rate;
    const auto seconds = [] (Clock::duration d) { return std::chrono::duration<double> (d).count(); };
    state.counters["mono_x"] = audioSeconds / seconds (monoTime);
    state.counters["stereo_x"] = audioSeconds / seconds (stereoTime);
    state.counters["stereo_over_mono"] = seconds (monoTime) / seconds (stereoTime);
}

void rates (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "ch", "silence_after_loud" });
    for (int channels : { 1, 2 })
        for (int rate : { 44100, 48000, 96000, 192000 })
            b->Args ({ rate, channels, 0 });
    b->Args ({ 48000, 2, 1 });
}
} // namespace

BENCHMARK_TEMPLATE (engineRealTime, float)->Apply (rates)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (engineRealTime, double)->Apply (rates)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (stereoOverMono, float)->Unit (benchmark::kMicrosecond)->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK_TEMPLATE (stereoOverMono, double)->Unit (benchmark::kMicrosecond)->Repetitions (3)->ReportAggregatesOnly (true);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    KLV::OrvelleProcessor processor;
    owningProcessor = &processor;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
