/*
 * Checks one input and chooses its output format, then renders it into files that are written but
 * not yet put in place. `checkInput` must run first: it opens the input, fixes `outputFormat` and
 * `formatNote`, and leaves `checkedInput` set aside for `renderFile` to resume. `renderFile`
 * drives the processor over the input into a `PendingFile`, with an optional gain-reduction CSV
 * fed row by row, then finishes, completes the metadata and verifies the audio. It also builds the
 * summary and its notes and draws the plot. Every file it makes is handed back in `outcome.files`
 * for the caller to commit together; any failure leaves only `outcome.error`.
 */
#include "RenderJob.h"

#include "Decibels.h"
#include "FinishedMetadata.h"
#include "GainReductionCsv.h"
#include "InputFile.h"
#include "OrvelleProcessor.h"
#include "OutputFile.h"
#include "Quoted.h"
#include "RenderLoop.h"
#include "RenderPlot.h"

namespace KLV::Render
{
namespace
{
    // The prefixes are added in turn, so a saved state with a program reads "saved state:  program
    // NAME:  controls".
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
        the file, which the user should know. A lossy file keeps it, but a player that stops
        at full scale does not. */
    juce::String clippingNote (const RenderTrace& trace, SoundFileFormat format)
    {
        const float peak = trace.processorPeak;
        // A floating-point file stores values above 1 as they are, so only whole-number and lossy
        // encodings can need this note.
        if (format.isFloatingPoint() || peak <= 1.0f)
            return {};
        const auto above = "the output peaks at +" + juce::String (toDecibels (peak), 2) + " dBFS, above full scale; ";
        if (format.isLossy())
            return above + "the " + format.describeContainer() + " file keeps it, but players that stop at full scale clip it";
        // The hint depends on the container: where it can hold floating point, --float alone is
        // enough; otherwise the user must also change the file type.
        return above + "the " + format.describeEncoding() + " file clips there"
             + (format.containerHoldsFloatingPoint() ? " (--float keeps it)" : " (--float keeps it in a .wav, .caf or .w64 file)");
    }

    /** The depth the summary gives: whole-number or floating-point bits, 0 for encodings
        without one (lossy ones, u-law). */
    int bitsOf (SoundFileFormat format)
    {
        if (format.isFloatingPoint())
            return format.encoding() == SF_FORMAT_DOUBLE ? 64 : 32;
        return format.wholeNumberBits();
    }

    /** The line a broadcast file's coding history gains: what the file now is and what made it. */
    juce::String codingLine (SoundFileFormat format, const InputFile& input, const RenderRequest& request,
                             const juce::String& settings)
    {
        const bool dithered = isDithered (format, request.encoding);
        // F is the rate cut to a whole number, and any channel count other than one is labelled
        // stereo.
        return "A=PCM,F=" + juce::String ((int) input.getSampleRate()) + ",W=" + juce::String (bitsOf (format))
             + ",M=" + (input.getNumChannels() == 1 ? "mono" : "stereo") + ",T=Orvelle orvelle-render; "
             + settings + (dithered ? "; TPDF dither" : "");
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

    juce::String cutShortNote (const InputFile& input, const RenderTrace& trace)
    {
        // When the header overstates the length, the rendered count comes from the output trace,
        // not the header.
        if (! input.isCutShort())
            return {};
        return "the input's header claims more samples than the file holds (cut short?); the "
             + juce::String (trace.output.getLength()) + " it holds are rendered";
    }

    /** Writes a report beside its target; false with the outcome's error on failure. */
    bool writeReport (RenderOutcome& outcome, const juce::File& target, const void* data, size_t size)
    {
        auto file = std::make_unique<PendingFile> (target);
        // On failure the pending file is dropped here and never reaches `outcome.files`, so
        // nothing of it is committed.
        if (const auto result = file->write (data, size); result.failed())
        {
            outcome.error = "cannot write " + quoted (target) + ": " + result.getErrorMessage();
            return false;
        }
        // Ownership moves into the outcome, where the caller commits it with the render's other
        // files.
        outcome.files.push_back (std::move (file));
        return true;
    }

    void writePlot (const RenderRequest& request, const RenderTrace& trace, RenderOutcome& outcome)
    {
        // An empty `File` means no plot was asked for.
        if (request.plot == juce::File())
            return;
        const auto title = request.input.getFileName() + " through Orvelle  ->  " + request.output.getFileName();
        const auto png = encodePng (drawRenderPlot (trace, title, outcome.summary.settings));
        // Any write failure is recorded in `outcome.error` by `writeReport`.
        writeReport (outcome, request.plot, png.getData(), png.getSize());
    }

    /** The --gr-csv report, when asked for, started before the render so that its rows are
        written as they come. */
    struct CsvReport
    {
        // Declared before `rows`, so it is destroyed after the writer that holds a reference to
        // it.
        std::unique_ptr<PendingFile> file;
        std::unique_ptr<GainReductionCsv> rows;

        juce::Result start (const juce::File& target)
        {
            // Without a target, `rows` stays null and `sink` returns an empty sink.
            if (target == juce::File())
                return juce::Result::ok();
            file = std::make_unique<PendingFile> (target);
            rows = std::make_unique<GainReductionCsv> (*file);
            return rows->getOpenResult();
        }

        ReadingSink sink()
        {
            if (rows == nullptr)
                return {};
            // Captures `this`, so the sink is only valid while this report lives; `renderFile`
            // keeps it alive until after `runRender`.
            return [this] (const GainReductionReading& r) { rows->add (r); };
        }
    };
} // namespace

bool checkInput (RenderRequest& request, juce::String& error)
{
    request.checkedInput = InputFile::open (request.input, error);
    const auto& input = request.checkedInput;
    if (input != nullptr)
        request.outputFormat = chooseOutputFormat (request.output, input->getFormat(), input->getNumChannels(),
                                                   (int) input->getSampleRate(), input->getLengthInSamples(),
                                                   request.encoding, request.formatNote, error);
    // The error may come from opening the file or from choosing its format; either way the input
    // is released, so no refused input stays open.
    if (error.isNotEmpty())
    {
        request.checkedInput.reset();
        return false;
    }
    input->setAside();
    return true;
}

RenderOutcome renderFile (const RenderRequest& request, std::atomic<juce::int64>& samplesDone)
{
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    RenderOutcome outcome;
    auto& summary = outcome.summary;
    summary.input = request.input.getFullPathName();
    summary.output = request.output.getFullPathName();

    // Only what was checked is rendered.
    auto* input = request.checkedInput.get();
    jassert (input != nullptr);
    // `resume` may fail, for example when a closed input cannot be opened again. It sets the error
    // itself.
    if (input == nullptr || ! input->resume (outcome.error))
    {
        // No message means `checkInput` never left an input here.
        if (outcome.error.isEmpty())
            outcome.error = "cannot read " + quoted (request.input) + ": it was not checked";
        return outcome;
    }

    const auto& formatNote = request.formatNote;
    const int numChannels = input->getNumChannels();
    const auto format = request.outputFormat;

    // Samples finer than single precision must not pass through it.
    auto processing = request.processing;
    processing.doublePrecision = processing.doublePrecision || input->needsDoublePrecision();

    OrvelleProcessor processor;
    applyControls (processor, request.controls);
    if (const auto prepared = prepareForFile (processor, numChannels, input->getSampleRate(), processing); prepared.failed())
    {
        outcome.error = "cannot render " + quoted (request.input) + ": " + prepared.getErrorMessage();
        return outcome;
    }

    auto audio = std::make_unique<PendingFile> (request.output);
    juce::String reason;
    auto encoding = request.encoding;
    // By the name without its extension: the same render in another format gets the same noise.
    encoding.ditherSeed = Quantiser::seedFor (request.output.getFileNameWithoutExtension());
    auto output = OutputFile::create (*audio, format, numChannels, (int) input->getSampleRate(), encoding, reason);
    if (output == nullptr)
    {
        outcome.error = "cannot write " + quoted (request.output) + ": " + reason;
        return outcome;
    }
    const auto settings = settingsText (request, processor);
    // `dropped` names the input metadata that the output container cannot hold; it becomes a note
    // below.
    const auto dropped = output->setMetadata (input->getMetadata(), codingLine (format, *input, request, settings));

    CsvReport csv;
    if (const auto started = csv.start (request.gainReductionCsv); started.failed())
    {
        outcome.error = "cannot write " + quoted (request.gainReductionCsv) + ": " + started.getErrorMessage();
        return outcome;
    }

    RenderTrace trace;
    // Progress is added to the shared `samplesDone` counter. CSV rows go through the sink only
    // when a CSV was asked for.
    if (const auto rendered = runRender (processor, *input, *output, processing, trace, samplesDone, csv.sink()); rendered.failed())
    {
        // A failed write also fails the render, so the writer's own error is the more precise
        // message and is preferred.
        outcome.error = output->getWriteError().isNotEmpty()
                          ? "cannot write " + quoted (request.output) + ": " + output->getWriteError()
                          : "cannot render " + quoted (request.input) + ": " + rendered.getErrorMessage();
        return outcome;
    }
    juce::StringArray metadataNotes;
    // The steps run in order, each only if the one before succeeded. Loudness metadata needs the
    // finished file, and verification checks the result of both.
    auto finished = output->finish();
    if (finished.wasOk())
        finished = completeMetadata (audio->getTemporary(), format, input->getMetadata(), trace.outputLoudness.getFigures(),
                                     metadataNotes);
    if (finished.wasOk())
        finished = output->verify();
    if (finished.failed())
    {
        outcome.error = "cannot write " + quoted (request.output) + ": " + finished.getErrorMessage();
        return outcome;
    }

    // The audio joins the outcome only once it is verified; an early return drops it uncommitted.
    outcome.files.push_back (std::move (audio));
    if (csv.rows != nullptr)
    {
        // A CSV failure fails the whole render, so the audio already added is not committed
        // either.
        if (const auto csvFinished = csv.rows->finish(); csvFinished.failed())
        {
            outcome.error = "cannot write " + quoted (request.gainReductionCsv) + ": " + csvFinished.getErrorMessage();
            return outcome;
        }
        outcome.files.push_back (std::move (csv.file));
    }
    summary.settings = settings;
    // Notes that do not apply are empty strings; they are removed before joining.
    juce::StringArray notes { cutShortNote (*input, trace), formatNote, nonFiniteNote (trace), clippingNote (trace, format) };
    if (! dropped.isEmpty())
        notes.add (format.describeContainer() + " files cannot hold the input's " + dropped.joinIntoString (", ")
                   + "; they are left out");
    notes.addArray (metadataNotes);
    // A lossy file's length is the decoder's estimate, which the decoded samples often miss by
    // a frame or so; only a header that states a length can be cut short.
    if (trace.output.getLength() < input->getLengthInSamples() && ! input->isCutShort()
        && input->isLengthKnown() && ! input->getFormat().isLossy())
        notes.add ("the input ended after " + juce::String (trace.output.getLength()) + " of the "
                   + juce::String (input->getLengthInSamples()) + " samples its header claims; those are rendered");
    notes.removeEmptyStrings();
    summary.note = notes.joinIntoString ("; ");
    summary.sampleRate = input->getSampleRate();
    summary.numChannels = numChannels;
    summary.lengthInSamples = trace.output.getLength();
    summary.bitsPerSample = bitsOf (format);
    summariseTrace (trace, summary);

    // Comes after the summary is filled, since the plot title uses `summary.settings`. A failed
    // plot leaves the audio in `outcome.files` but sets the error.
    writePlot (request, trace, outcome);
    // The time includes drawing and encoding the plot.
    summary.seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    return outcome;
}
} // namespace KLV::Render
