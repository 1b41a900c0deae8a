// The floor the sidechain sets: its step alone, each step waiting for the node factor of the
// one before, as in the engine. No work on the channels can make a step shorter than this.
#include "EngineHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
/** Cycles per second, from a chain of dependent integer multiplications (3 cycles each on
    every current x86-64 processor); the fastest of many short runs, so load does not count. */
double measuredClock()
{
    using Clock = std::chrono::steady_clock;
    constexpr int rounds = 100000;
    double fastest = 1e9;
    for (int run = 0; run < 50; ++run)
    {
        uint64_t x = 3, m = 5;
        const auto start = Clock::now();
        for (int i = 0; i < rounds; ++i)
        {
           #if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            asm volatile ("imul %1, %0\n\timul %1, %0\n\timul %1, %0\n\timul %1, %0" : "+r"(x) : "r"(m));
           #else
            x = x * m * m * m * m;
           #endif
        }
        fastest = std::min (fastest, std::chrono::duration<double> (Clock::now() - start).count());
        benchmark::DoNotOptimize (x);
    }
    return 12.0 * rounds / fastest;
}

/** The sidechain of an engine prepared at 48 kHz (4 times oversampled), fed the sidechain sum of
    a sine of amplitude 0.5 at PEAK REDUCTION 6, in "Compress". */
void sidechainChain (benchmark::State& state)
{
    KLV::Testing::PreparedEngine prepared (48000.0, 1);
    auto sidechain = KLV::Testing::OrvelleDspProbe::getSidechain (prepared.engine);
    const double peakReduction = KLV::OrvelleDsp::setPeakReduction (0.6f);
    std::vector<double> sums (4096);
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] = 3.0 * std::sin ((double) i * 0.0571 / 4.0) * peakReduction;

    double tap = KLV::OrvelleDsp::restingGain;
    for (auto _ : state)
        for (double sum : sums)
            tap = sidechain.step (sum, tap, 0.0).k;
    benchmark::DoNotOptimize (tap);

    const double steps = (double) state.iterations() * (double) sums.size();
    state.counters["ns_per_step"] = benchmark::Counter (steps * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["clock_GHz"] = measuredClock() * 1e-9;
}
} // namespace

BENCHMARK (sidechainChain)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
