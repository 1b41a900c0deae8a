// The engine's speed against the literal model of the same arithmetic (LiteralLeveler), both
// measured in one run, block by block in turn, so both meet the same load on a shared machine,
// and each by the processor time its thread spent, so time the thread was not running for
// counts against neither.
#include "EngineHarness.h"
#include "LiteralLeveler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
/** The processor time the calling thread has used. */
struct ThreadClock
{
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;

    static time_point now() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point (duration ((long long) t.tv_sec * 1000000000LL + t.tv_nsec));
    }
};
using Clock = ThreadClock;
constexpr int blockSize = 512;
// The settings of the comparison, as normalised parameter values.
constexpr float gainSetting = 0.5f, peakReductionSetting = 0.6f;

/** A sine of amplitude 0.5 on every channel, block after block. */
template <typename Sample>
struct Programme
{
    explicit Programme (int numChannels) : audio ((size_t) numChannels, std::vector<Sample> (blockSize))
    {
        for (auto& channel : audio)
            pointers.push_back (channel.data());
    }

    void next()
    {
        for (int i = 0; i < blockSize; ++i, phase += 0.0571)
            for (auto& channel : audio)
                channel[(size_t) i] = (Sample) (0.5 * std::sin (phase));
    }

    std::vector<std::vector<Sample>> audio;
    std::vector<Sample*> pointers;
    double phase = 0.0;
};

/** The literal model, starting where an engine prepared with the comparison's settings starts. */
KLV::Bench::LiteralLeveler literalModel (double rate, int numChannels)
{
    KLV::Testing::PreparedEngine prepared (rate, numChannels, blockSize);
    prepared.engine.parameterChanged (KLV::gainParameter, gainSetting);
    prepared.engine.parameterChanged (KLV::peakReductionParameter, peakReductionSetting);
    prepared.engine.prepareToPlay (rate, blockSize, numChannels, numChannels); // starts at the settings
    return KLV::Bench::LiteralLeveler (prepared.engine, numChannels);
}

/** Time spent by each side, and how far their outputs ever were apart. */
struct Race
{
    template <typename Sample, typename Product>
    void lap (Programme<Sample>& product, Programme<Sample>& literal, Product&& runProduct, KLV::Bench::LiteralLeveler& model)
    {
        product.next();
        literal.next();
        const auto start = Clock::now();
        runProduct();
        const auto middle = Clock::now();
        model.process (blockSize, literal.pointers.data());
        const auto end = Clock::now();
        productTime += middle - start;
        literalTime += end - middle;

        for (size_t c = 0; c < product.audio.size(); ++c)
            for (size_t i = 0; i < (size_t) blockSize; ++i)
                worstDifference = std::max (worstDifference, std::abs ((double) product.audio[c][i] - (double) literal.audio[c][i]));
    }

    void report (benchmark::State& state, double rate) const
    {
        const double audioSeconds = (double) state.iterations() * blockSize / rate;
        const auto seconds = [] (Clock::duration d) { return std::chrono::duration<double> (d).count(); };
        state.counters["product_x"] = audioSeconds / seconds (productTime);
        state.counters["literal_x"] = audioSeconds / seconds (literalTime);
        state.counters["over_literal"] = seconds (literalTime) / seconds (productTime);
        state.counters["worst_diff"] = worstDifference;
    }

    Clock::duration productTime {}, literalTime {};
    double worstDifference = 0.0;
};

/** The engine called directly, against the literal model. */
template <typename Sample>
void engineOverLiteral (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto channels = (int) state.range (1);
    KLV::Testing::PreparedEngine prepared (rate, channels, blockSize);
    auto& engine = prepared.engine;
    engine.parameterChanged (KLV::gainParameter, gainSetting);
    engine.parameterChanged (KLV::peakReductionParameter, peakReductionSetting);
    engine.prepareToPlay (rate, blockSize, channels, channels);
    auto model = literalModel (rate, channels);

    juce::ScopedNoDenormals noDenormals;
    Programme<Sample> product (channels), literal (channels);
    Race race;
    for (auto _ : state)
    {
        race.lap (product, literal, [&] {
            if constexpr (std::is_same_v<Sample, float>)
                engine.processFloat (blockSize, product.pointers.data(), product.pointers.data());
            else
                engine.processDouble (blockSize, product.pointers.data(), product.pointers.data());
        }, model);
    }
    race.report (state, rate);
}

/** The built processor driven as a host drives it: controls set, prepared, then processBlock
    on a single-precision stereo buffer at 48 kHz, against the literal model on the same blocks. */
void processorOverLiteral (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    KLV::OrvelleProcessor processor;
    processor.setParameterValue (KLV::gainParameter, gainSetting);
    processor.setParameterValue (KLV::peakReductionParameter, peakReductionSetting);
    processor.prepareToPlay (rate, blockSize);
    auto model = literalModel (rate, 2);

    juce::ScopedNoDenormals noDenormals;
    Programme<float> product (2), literal (2);
    juce::AudioBuffer<float> buffer (product.pointers.data(), 2, blockSize);
    juce::MidiBuffer midi;
    Race race;
    for (auto _ : state)
        race.lap (product, literal, [&] { processor.processBlock (buffer, midi); }, model);
    race.report (state, rate);
}

void layouts (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "ch" });
    for (int channels : { 1, 2 })
        for (int rate : { 44100, 48000, 96000 })
            b->Args ({ rate, channels });
}
} // namespace

BENCHMARK_TEMPLATE (engineOverLiteral, float)->Apply (layouts)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (engineOverLiteral, double)->Apply (layouts)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorOverLiteral)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
