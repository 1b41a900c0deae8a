// Soak: plays generated programme material through the processor for a long time at each class
// of sample rate (the core oversamples four times below 50 kHz, twice up to 100 kHz, not above),
// changing settings and programs between segments, and checks that every output sample is finite
// and bounded and that the cost of a block does not drift upwards as the session goes on.
//
// usage: orvelle_soak [--seconds N] [--rates 44100,96000,192000] [--block 512] [--seed S]
//        N seconds of audio per rate (3600 by default). Exits 1 when a check fails.

#include "OrvelleProcessor.h"
#include "ProgramMaterial.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using orvelle::soak::Material;

// With its gain at the top the amplifier drives its saturating output stage well above full
// scale (peaks near 9 were seen); an output beyond this would mean a filter running away.
constexpr double outputBound = 16.0;
// The cost of a block late in the session may not exceed that early on by more than this.
constexpr double allowedDrift = 1.5;
constexpr double windowSeconds = 60.0;

struct Options
{
    double seconds = 3600.0;
    std::vector<double> rates { 44100.0, 96000.0, 192000.0 };
    int blockSize = 512;
    std::uint32_t seed = 1;
};

Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--seconds")
            options.seconds = std::stod (value);
        else if (key == "--block")
            options.blockSize = std::max (1, std::stoi (value));
        else if (key == "--seed")
            options.seed = (std::uint32_t) std::stoul (value, nullptr, 0);
        else if (key == "--rates")
        {
            options.rates.clear();
            for (size_t start = 0; start < value.size();)
            {
                const auto end = std::min (value.find (',', start), value.size());
                options.rates.push_back (std::stod (value.substr (start, end - start)));
                start = end + 1;
            }
        }
        else
        {
            std::fprintf (stderr, "orvelle_soak: unknown option %s\n", key.c_str());
            std::exit (2);
        }
    }
    return options;
}

// The tenth percentile of the block costs in a window: what a block costs when the machine is
// not busy with something else, which is what would drift if the engine slowed down.
double lowQuantile (std::vector<double> costs)
{
    if (costs.empty())
        return 0.0;
    const auto at = costs.begin() + (std::ptrdiff_t) (costs.size() / 10);
    std::nth_element (costs.begin(), at, costs.end());
    return *at;
}

bool soak (double rate, const Options& options)
{
    KLV::OrvelleProcessor processor;
    processor.setPlayConfigDetails (2, 2, rate, options.blockSize);
    processor.prepareToPlay (rate, options.blockSize);

    orvelle::soak::ProgramMaterial programme (rate, options.seed);
    juce::Random settings ((juce::int64) options.seed);
    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;

    std::array<double, (size_t) Material::count> peak {};
    long nonFinite = 0;
    std::vector<double> windowCosts, windowQuantiles;
    const auto blocksPerWindow = (long) (windowSeconds * rate / options.blockSize);
    const auto totalBlocks = (long) (options.seconds * rate / options.blockSize);
    double busySeconds = 0.0;

    for (long b = 0; b < totalBlocks; ++b)
    {
        if (programme.atSegmentStart())
        {
            // A new segment: a user turns the controls or picks a program.
            if (settings.nextInt (4) == 0)
                processor.setCurrentProgram (settings.nextInt (processor.getNumPrograms()));
            else
                for (int p = 0; p < processor.getNumRegularParameters(); ++p)
                    processor.setParameterValue (p, settings.nextFloat());
        }

        const auto material = programme.current();
        programme.fill (buffer.getWritePointer (0), buffer.getWritePointer (1), options.blockSize);

        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto cost = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        busySeconds += cost;
        windowCosts.push_back (cost);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < options.blockSize; ++n)
            {
                const double y = buffer.getSample (ch, n);
                if (! std::isfinite (y))
                    ++nonFinite;
                else
                    peak[(size_t) material] = std::max (peak[(size_t) material], std::abs (y));
            }

        if ((long) windowCosts.size() == blocksPerWindow)
        {
            windowQuantiles.push_back (lowQuantile (windowCosts));
            windowCosts.clear();
        }
    }
    if (windowQuantiles.empty())
        windowQuantiles.push_back (lowQuantile (windowCosts));

    const auto first = windowQuantiles.front();
    const auto worst = *std::max_element (windowQuantiles.begin(), windowQuantiles.end());
    const auto last = windowQuantiles.back();
    const auto drift = worst / first;
    double highest = 0.0;
    for (auto p : peak)
        highest = std::max (highest, p);

    std::printf ("%.0f Hz: %.0f s of audio in %ld blocks of %d, %.1f s of processing (%.0fx real time)\n", rate,
                 (double) totalBlocks * options.blockSize / rate, totalBlocks, options.blockSize, busySeconds,
                 (double) totalBlocks * options.blockSize / rate / busySeconds);
    std::printf ("  output peak by material:");
    for (int m = 0; m < (int) Material::count; ++m)
        std::printf ("%s %s %.2f", m == 0 ? "" : ",", orvelle::soak::nameOf ((Material) m), peak[(size_t) m]);
    std::printf ("\n  non-finite output samples: %ld\n", nonFinite);
    std::printf ("  block cost (10th percentile of each %.0f s window): first %.1f us, last %.1f us, highest %.1f us"
                 " over %zu windows; drift %.2f\n",
                 windowSeconds, first * 1e6, last * 1e6, worst * 1e6, windowQuantiles.size(), drift);
    std::printf ("  highest output %.2f (bound %.1f)\n", highest, outputBound);

    const bool ok = nonFinite == 0 && highest <= outputBound && drift <= allowedDrift;
    std::printf ("  %s\n", ok ? "ok" : "FAILED");
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto options = parse (argc, argv);

    bool ok = true;
    for (auto rate : options.rates)
        ok = soak (rate, options) && ok;

    return ok ? 0 : 1;
}
