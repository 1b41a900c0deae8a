/*
 * Turns the measurements of a render into a report in two forms: aligned text lines for a person
 * and a JSON object, both per file and for a whole batch. summariseTrace copies levels, loudness
 * and gain reduction from a RenderTrace into a RenderSummary; its other fields are filled by other
 * code. summaryText and summaryJson then read that summary. Levels that are not finite print as
 * "-inf" in text and become null in JSON, since JSON has no infinity.
 */
#include "RenderSummary.h"

#include "Decibels.h"

#include <cmath>

namespace KLV::Render
{
namespace
{
    juce::String decibelText (double dB)
    {
        // Two decimals, so -3.0103 prints as -3.01; infinities and NaN print as "-inf".
        return std::isfinite (dB) ? juce::String (dB, 2) : juce::String ("-inf");
    }

    juce::var jsonNumber (double value)
    {
        // A void var is written as null by JUCE's JSON output, and it replaces any value that is
        // not finite.
        return std::isfinite (value) ? juce::var (value) : juce::var();
    }

    juce::String channelsText (int channels)
    {
        // 1 gives "mono", 2 gives "stereo" and 6 gives "6 channels".
        return channels == 1 ? "mono" : channels == 2 ? "stereo" : juce::String (channels) + " channels";
    }

    juce::String loudnessText (const LoudnessFigures& f)
    {
        const auto lufs = std::isfinite (f.integratedLufs) ? juce::String (f.integratedLufs, 1) : juce::String ("-inf");
        return lufs + " LUFS   range " + juce::String (f.rangeLu, 1) + " LU   true peak " + decibelText (f.truePeakDbtp) + " dBTP";
    }

    void addLoudness (juce::DynamicObject& object, const juce::String& side, const LoudnessFigures& f)
    {
        // The side is the key prefix, so "input" gives input_integrated_lufs,
        // input_loudness_range_lu and input_true_peak_dbtp.
        object.setProperty (side + "_integrated_lufs", jsonNumber (f.integratedLufs));
        object.setProperty (side + "_loudness_range_lu", f.rangeLu);
        object.setProperty (side + "_true_peak_dbtp", jsonNumber (f.truePeakDbtp));
    }

    double totalAudioSeconds (const std::vector<RenderSummary>& summaries)
    {
        // A file whose sample rate is zero adds nothing, since durationSeconds returns 0 for it.
        double total = 0.0;
        for (const auto& s : summaries)
            total += s.durationSeconds();
        return total;
    }
} // namespace

void summariseTrace (const RenderTrace& trace, RenderSummary& summary)
{
    // Peak and RMS come from the envelopes as linear values and are turned into decibels here; the
    // loudness figures are copied as the meters give them.
    summary.inputPeakDb = toDecibels (trace.input.getPeak());
    summary.inputRmsDb = toDecibels (trace.input.getRms());
    summary.outputPeakDb = toDecibels (trace.output.getPeak());
    summary.outputRmsDb = toDecibels (trace.output.getRms());
    summary.inputLoudness = trace.inputLoudness.getFigures();
    summary.outputLoudness = trace.outputLoudness.getFigures();
    summary.maximumGainReductionDb = trace.maximumGainReductionDecibels();
    summary.averageGainReductionDb = trace.averageGainReductionDecibels();
}

juce::String summaryText (const RenderSummary& s)
{
    juce::String text;
    // Speed shows as 0.0x when the wall-clock time is zero, because realTimeFactor guards the
    // division.
    text << s.input << " -> " << s.output << "  (" << juce::String (s.sampleRate, 0) << " Hz, "
         << channelsText (s.numChannels) << ", " << juce::String (s.durationSeconds(), 2) << " s, "
         << s.bitsPerSample << "-bit)\n"
         << "  settings        " << s.settings << "\n"
         << "  input           peak " << decibelText (s.inputPeakDb) << " dBFS   RMS " << decibelText (s.inputRmsDb) << " dBFS\n"
         << "  output          peak " << decibelText (s.outputPeakDb) << " dBFS   RMS " << decibelText (s.outputRmsDb) << " dBFS\n"
         << "  loudness in     " << loudnessText (s.inputLoudness) << "\n"
         << "  loudness out    " << loudnessText (s.outputLoudness) << "\n"
         << "  gain reduction  max " << juce::String (s.maximumGainReductionDb, 2) << " dB   average "
         << juce::String (s.averageGainReductionDb, 2) << " dB\n"
         << "  speed           " << juce::String (s.realTimeFactor(), 1) << "x real time\n";
    return text;
}

juce::var summaryJson (const RenderSummary& s)
{
    // The returned var holds the DynamicObject by reference count, so it is never deleted here.
    auto* object = new juce::DynamicObject();
    object->setProperty ("input", s.input);
    object->setProperty ("output", s.output);
    object->setProperty ("settings", s.settings);
    object->setProperty ("sample_rate", s.sampleRate);
    object->setProperty ("channels", s.numChannels);
    object->setProperty ("length_samples", s.lengthInSamples);
    object->setProperty ("duration_s", s.durationSeconds());
    object->setProperty ("bits_per_sample", s.bitsPerSample);
    object->setProperty ("input_peak_dbfs", jsonNumber (s.inputPeakDb));
    object->setProperty ("input_rms_dbfs", jsonNumber (s.inputRmsDb));
    object->setProperty ("output_peak_dbfs", jsonNumber (s.outputPeakDb));
    object->setProperty ("output_rms_dbfs", jsonNumber (s.outputRmsDb));
    addLoudness (*object, "input", s.inputLoudness);
    addLoudness (*object, "output", s.outputLoudness);
    object->setProperty ("max_gain_reduction_db", s.maximumGainReductionDb);
    object->setProperty ("average_gain_reduction_db", s.averageGainReductionDb);
    object->setProperty ("seconds", s.seconds);
    object->setProperty ("realtime_x", s.realTimeFactor());
    // The key appears only when there is a note, so its absence means no warning.
    if (s.note.isNotEmpty())
        object->setProperty ("note", s.note);
    return juce::var (object);
}

juce::String batchText (const std::vector<RenderSummary>& summaries, double seconds, int jobs)
{
    const double audio = totalAudioSeconds (summaries);
    // For 3 files with 90 s of audio done in 4.5 s with 2 jobs this reads "3 files, 90.00 s of
    // audio in 4.50 s with 2 jobs: 20.0x real time"; zero seconds gives 0.0x.
    return juce::String ((int) summaries.size()) + " files, " + juce::String (audio, 2) + " s of audio in "
         + juce::String (seconds, 2) + " s with " + juce::String (jobs) + (jobs == 1 ? " job: " : " jobs: ")
         + juce::String (seconds > 0.0 ? audio / seconds : 0.0, 1) + "x real time\n";
}

juce::var batchJson (const std::vector<RenderSummary>& summaries, double seconds, int jobs)
{
    juce::Array<juce::var> files;
    for (const auto& s : summaries)
        files.add (summaryJson (s));

    const double audio = totalAudioSeconds (summaries);
    auto* object = new juce::DynamicObject();
    object->setProperty ("files", files);
    object->setProperty ("jobs", jobs);
    object->setProperty ("seconds", seconds);
    // Batch speed is total audio over wall-clock time, not the mean of the per-file factors.
    object->setProperty ("realtime_x", seconds > 0.0 ? audio / seconds : 0.0);
    return juce::var (object);
}
} // namespace KLV::Render
