#include "RenderJob.h"

#include "AudioFiles.h"
#include "GainReductionCsv.h"
#include "OrvelleProcessor.h"
#include "RenderLoop.h"
#include "RenderPlot.h"

namespace KLV::Render
{
namespace
{
    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    juce::String settingsText (const RenderRequest& request, BaseProcessor& processor)
    {
        auto text = describeControls (processor);
        if (request.programName.isNotEmpty())
            text = "program " + request.programName + ":  " + text;
        if (! request.controls.state.isEmpty())
            text = "saved state:  " + text;
        return text;
    }

    /** Whole-number samples stop at full scale; a processor output beyond it is clipped in
        the file, which the user should know. */
    juce::String clippingNote (const RenderTrace& trace, const OutputEncoding& encoding)
    {
        const float peak = trace.output.getPeak();
        if (encoding.floatingPoint || peak <= 1.0f)
            return {};
        return "the output peaks at +" + juce::String (toDecibels (peak), 2) + " dBFS, above full scale; the "
             + juce::String (encoding.bitsPerSample) + "-bit file clips there (--float keeps it)";
    }

    /** The processor takes NaN and infinite values as silence; the user should know the
        input held any. */
    juce::String nonFiniteNote (const RenderTrace& trace)
    {
        const auto count = trace.input.getNonFiniteCount();
        if (count == 0)
            return {};
        return "the input holds " + juce::String (count) + (count == 1 ? " value that is" : " values that are")
             + " not a finite number (NaN or infinity), rendered as silence and left out of the input levels";
    }

    /** Writes a report beside its target; false with the outcome's error on failure. */
    bool writeReport (RenderOutcome& outcome, const juce::File& target, const void* data, size_t size)
    {
        auto file = std::make_unique<PendingFile> (target);
        if (const auto result = file->write (data, size); result.failed())
        {
            outcome.error = "cannot write " + quoted (target) + ": " + result.getErrorMessage();
            return false;
        }
        outcome.files.push_back (std::move (file));
        return true;
    }

    void writeReports (const RenderRequest& request, const RenderTrace& trace, RenderOutcome& outcome)
    {
        if (request.gainReductionCsv != juce::File())
        {
            const auto csv = gainReductionCsv (trace).toStdString();
            if (! writeReport (outcome, request.gainReductionCsv, csv.data(), csv.size()))
                return;
        }
        if (request.plot != juce::File())
        {
            const auto title = request.input.getFileName() + " through Orvelle  ->  " + request.output.getFileName();
            const auto png = encodePng (drawRenderPlot (trace, title, outcome.summary.settings));
            writeReport (outcome, request.plot, png.getData(), png.getSize());
        }
    }
} // namespace

RenderOutcome renderFile (const RenderRequest& request, std::atomic<juce::int64>& samplesDone)
{
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    RenderOutcome outcome;
    auto& summary = outcome.summary;
    summary.input = request.input.getFullPathName();
    summary.output = request.output.getFullPathName();

    AudioFileFormats formats;
    juce::String lengthNote;
    auto reader = formats.openInput (request.input, outcome.error, &lengthNote);
    if (reader == nullptr)
        return outcome;

    const auto encoding = chooseEncoding (formats, request.output, *reader, request.floatOutput, outcome.error);
    if (encoding.format == nullptr)
        return outcome;

    const int numChannels = (int) reader->numChannels;
    auto audio = std::make_unique<PendingFile> (request.output);
    juce::String reason;
    auto writer = createWriter (encoding, audio->getTemporary(), reader->sampleRate, numChannels, reason);
    if (writer == nullptr)
    {
        outcome.error = "cannot write " + quoted (request.output) + ": " + reason;
        return outcome;
    }

    OrvelleProcessor processor;
    applyControls (processor, request.controls);
    if (const auto prepared = prepareForFile (processor, numChannels, reader->sampleRate, request.processing); prepared.failed())
    {
        outcome.error = "cannot render " + quoted (request.input) + ": " + prepared.getErrorMessage();
        return outcome;
    }

    RenderTrace trace;
    if (const auto rendered = runRender (processor, *reader, *writer, request.processing, trace, samplesDone); rendered.failed())
    {
        outcome.error = "cannot render " + quoted (request.input) + ": " + rendered.getErrorMessage();
        return outcome;
    }
    writer.reset(); // completes the file's header

    outcome.files.push_back (std::move (audio));
    summary.settings = settingsText (request, processor);
    juce::StringArray notes { lengthNote, encoding.note, nonFiniteNote (trace), clippingNote (trace, encoding) };
    notes.removeEmptyStrings();
    summary.note = notes.joinIntoString ("; ");
    summary.sampleRate = reader->sampleRate;
    summary.numChannels = numChannels;
    summary.lengthInSamples = trace.output.getLength();
    summary.bitsPerSample = encoding.bitsPerSample;
    summariseTrace (trace, summary);

    writeReports (request, trace, outcome);
    summary.seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    return outcome;
}
} // namespace KLV::Render
