// Measures the processor for the user manual: static level curves, gain reduction after level
// steps, frequency responses and the latency at each sample rate. Each measurement is written
// as a CSV file into the folder named on the command line; tools/manual/plot draws them.
#include "MeasurementRig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using KLV::Manual::MeasurementRig;
using KLV::Manual::PanelSettings;

constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925;

double amplitudeOf (double dBFS) { return std::pow (10.0, dBFS / 20.0); }
double decibelsOf (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1.0e-12)); }

/** A sine whose level is the peak level in dBFS, so a full-scale sine reads 0 dBFS. */
double peakLevelOfRms (double rms) { return decibelsOf (rms * std::sqrt (2.0)); }

struct CsvFile
{
    CsvFile (const std::string& folder, const char* name, const char* header)
        : path (folder + "/" + name), file (std::fopen (path.c_str(), "w"))
    {
        if (file == nullptr)
        {
            std::fprintf (stderr, "orvelle_manual_data: cannot write %s\n", path.c_str());
            std::exit (1);
        }
        std::fprintf (file, "%s\n", header);
    }
    ~CsvFile()
    {
        std::fclose (file);
        std::printf ("wrote %s\n", path.c_str());
    }
    std::string path;
    FILE* file;
};

/** Output level of a steady sine after the leveler has settled: RMS over whole periods of
    the last half second, after `settle` seconds. */
double settledOutputLevel (MeasurementRig& rig, const PanelSettings& settings, double frequency,
                           double inputDbfs, double settle)
{
    rig.start (settings);
    const double a = amplitudeOf (inputDbfs);
    // A raised-cosine fade-in over a few periods keeps the input stage's integrators centred,
    // as they are on music, instead of starting them with the offset of a switched-on sine.
    const double fade = std::max (0.05, 5.0 / frequency);
    auto tone = [=] (double t)
    {
        const double envelope = t < fade ? 0.5 - 0.5 * std::cos (3.14159265358979 * t / fade) : 1.0;
        return a * envelope * std::sin (twoPi * frequency * t);
    };
    rig.run ((int) (settle * rate), tone, {});

    const int periods = std::max (1, (int) std::round (0.5 * frequency));
    const int length = (int) std::round (periods * rate / frequency);
    double squares = 0.0;
    rig.run (length, tone, [&] (const double*, const double* out, int n, double)
    {
        for (int i = 0; i < n; ++i)
            squares += out[i] * out[i];
    });
    return peakLevelOfRms (std::sqrt (squares / length));
}

void measureStaticCurves (const std::string& folder)
{
    CsvFile csv (folder, "static_curves.csv", "mode,peak_reduction,gain,input_dbfs,output_dbfs,gain_reduction_db");
    MeasurementRig rig (rate, 512);
    for (bool limit : { false, true })
        for (double peak : { 0.0, 3.0, 5.0, 7.0, 10.0 })
            for (double input = -50.0; input <= 6.01; input += 2.0)
            {
                const PanelSettings settings { 2.35, peak, limit };
                const double output = settledOutputLevel (rig, settings, 1000.0, input, 4.0);
                std::fprintf (csv.file, "%s,%.1f,%.2f,%.1f,%.3f,%.3f\n", limit ? "limit" : "compress", peak,
                              settings.gain, input, output, rig.gainReductionDb());
            }
}

void measureFrequencyResponses (const std::string& folder)
{
    CsvFile csv (folder, "frequency_response.csv", "input_dbfs,frequency_hz,gain_db");
    MeasurementRig rig (rate, 512);
    const PanelSettings settings { 2.35, 0.0, false };
    for (double input : { -30.0, -10.0, -6.0, -3.0, 0.0, 6.0 })
        for (double octave = std::log2 (10.0); octave <= std::log2 (20000.0) + 1.0e-9; octave += 1.0 / 6.0)
        {
            const double frequency = std::pow (2.0, octave);
            const double output = settledOutputLevel (rig, settings, frequency, input, std::max (1.0, 20.0 / frequency));
            std::fprintf (csv.file, "%.1f,%.3f,%.4f\n", input, frequency, output - input);
        }
}

/** The gain reduction, block by block, while a 1 kHz tone steps up from -40 dBFS (below
    where leveling starts), stays there for `hold` seconds and steps back down. */
void measureStep (CsvFile& csv, const char* label, const PanelSettings& settings, double stepDb, double hold)
{
    MeasurementRig rig (rate, 16);
    rig.start (settings);
    const double before = 1.0, after = before + hold, end = after + 10.0;
    const double low = amplitudeOf (-40.0), high = amplitudeOf (-40.0 + stepDb);
    auto tone = [=] (double t)
    {
        const double a = (t >= before && t < after) ? high : low;
        return a * std::sin (twoPi * 1000.0 * t);
    };
    int blockCount = 0;
    rig.run ((int) (end * rate), tone, [&] (const double*, const double*, int n, double time)
    {
        // Every block around the two steps, every tenth elsewhere.
        const double t = time + n / rate;
        const bool nearStep = std::abs (t - before) < 0.25 || std::abs (t - after) < 0.25;
        if (nearStep || blockCount++ % 10 == 0)
            std::fprintf (csv.file, "%s,%.1f,%.1f,%.2f,%.2f,%d,%.6f,%.4f\n", label, settings.peakReduction, stepDb, hold,
                          settings.gain, settings.limit ? 1 : 0, t - before, rig.gainReductionDb());
    });
}

void measureSteps (const std::string& folder)
{
    CsvFile csv (folder, "steps.csv", "label,peak_reduction,step_db,hold_s,gain,limit,time_s,gain_reduction_db");
    for (double step : { 15.0, 25.0, 35.0 })
        measureStep (csv, "depth", { 2.35, 7.0, false }, step, 2.0);
    measureStep (csv, "mode", { 2.35, 7.0, true }, 30.0, 2.0);
    measureStep (csv, "mode", { 2.35, 7.0, false }, 30.0, 2.0);
}

/** The latency the processor reports, and where a bypassed click comes out, per rate. */
void measureLatency (const std::string& folder)
{
    CsvFile csv (folder, "latency.csv", "sample_rate,reported_samples,impulse_delay_samples,milliseconds");
    for (double r : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        MeasurementRig rig (r, 64);
        rig.start ({ 2.35, 0.0, false });
        // With nothing to level, the processed click peaks where the dry one would.
        int peakAt = -1, index = 0;
        double peak = 0.0;
        rig.run (512, [&] (double t) { return std::llround (t * r) == 100 ? 0.5 : 0.0; },
                 [&] (const double*, const double* out, int n, double)
                 {
                     for (int i = 0; i < n; ++i, ++index)
                         if (std::abs (out[i]) > peak)
                         {
                             peak = std::abs (out[i]);
                             peakAt = index;
                         }
                 });
        std::fprintf (csv.file, "%.0f,%d,%d,%.3f\n", r, rig.latencySamples(), peakAt - 100,
                      1000.0 * rig.latencySamples() / r);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: orvelle_manual_data OUTPUT_FOLDER [latency|steps|static|frequency]...\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string folder = argv[1];
    juce::File (folder).createDirectory();

    // All measurements by default, or only those named after the folder.
    const std::vector<std::string> chosen (argv + 2, argv + argc);
    auto wanted = [&] (const char* name)
    { return chosen.empty() || std::find (chosen.begin(), chosen.end(), name) != chosen.end(); };
    if (wanted ("latency"))
        measureLatency (folder);
    if (wanted ("steps"))
        measureSteps (folder);
    if (wanted ("static"))
        measureStaticCurves (folder);
    if (wanted ("frequency"))
        measureFrequencyResponses (folder);
    return 0;
}
