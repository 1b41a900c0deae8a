#include "RenderCommand.h"

#include "InputFile.h"
#include "BatchRunner.h"
#include "Interruption.h"
#include "ProgressBar.h"

#include <filesystem>

namespace KLV::Render
{
namespace
{
    struct Failure
    {
        int status;
        juce::String message;
    };

    juce::File fileFromArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    /** The same file, also when reached through another name (a link, "./", ".."). */
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;
        std::error_code error;
        return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error);
    }

    std::optional<Failure> resolveControls (const ControlSettings& settings, ResolvedControls& resolved, juce::String& programName)
    {
        resolved.gain = settings.gain;
        resolved.peakReduction = settings.peakReduction;
        resolved.limit = settings.limit;
        resolved.powerOn = settings.powerOn;

        if (settings.program.isNotEmpty())
            if (const auto found = findProgram (settings.program, resolved.program, programName); found.failed())
                return Failure { exitUsage, found.getErrorMessage() };
        if (settings.stateFile.isNotEmpty())
            if (const auto read = readStateFile (fileFromArgument (settings.stateFile), resolved.state); read.failed())
                return Failure { exitFileFailed, read.getErrorMessage() };
        return std::nullopt;
    }

    std::optional<Failure> buildRequests (const Options& options, std::vector<RenderRequest>& requests)
    {
        RenderRequest common;
        common.processing = options.processing;
        common.encoding = options.encoding;
        if (auto failure = resolveControls (options.controls, common.controls, common.programName))
            return failure;

        if (options.isBatch())
        {
            const auto folder = fileFromArgument (options.outputFolder);
            if (! folder.isDirectory())
                return Failure { exitFileFailed, "the output folder " + quoted (folder) + " does not exist" };
            for (const auto& input : options.inputs)
            {
                auto request = common;
                request.input = fileFromArgument (input);
                request.output = folder.getChildFile (request.input.getFileName());
                requests.push_back (request);
            }
            return std::nullopt;
        }

        auto request = common;
        request.input = fileFromArgument (options.inputs[0]);
        request.output = fileFromArgument (options.output);
        if (options.gainReductionCsv.isNotEmpty())
            request.gainReductionCsv = fileFromArgument (options.gainReductionCsv);
        if (options.plot.isNotEmpty())
        {
            request.plot = fileFromArgument (options.plot);
            if (! request.plot.hasFileExtension ("png"))
                return Failure { exitUsage, "--plot writes a PNG image; give it a name ending in .png" };
        }
        requests.push_back (request);
        return std::nullopt;
    }

    /** No output may be an input, no two outputs the same file, and every output's folder
        must be there. */
    std::optional<Failure> checkTargets (const std::vector<RenderRequest>& requests)
    {
        juce::Array<juce::File> targets;
        for (const auto& r : requests)
            for (const auto& target : { r.output, r.gainReductionCsv, r.plot })
                if (target != juce::File())
                    targets.add (target);

        for (int t = 0; t < targets.size(); ++t)
        {
            for (const auto& r : requests)
                if (sameFile (targets[t], r.input))
                    return Failure { exitUsage, quoted (r.input) + " is both an input and an output" };
            for (int u = 0; u < t; ++u)
                if (sameFile (targets[t], targets[u]))
                    return Failure { exitUsage, "two outputs would both be written to " + quoted (targets[t]) };
            if (const auto reason = reasonTargetCannotBeWritten (targets[t]); reason.isNotEmpty())
                return Failure { exitFileFailed, "cannot write " + quoted (targets[t]) + ": " + reason };
        }
        return std::nullopt;
    }

    /** Opens every input and checks that its output can take it, before any rendering
        starts; returns the total number of input samples. */
    std::optional<Failure> checkInputs (const std::vector<RenderRequest>& requests, juce::int64& totalSamples)
    {
        totalSamples = 0;
        for (const auto& r : requests)
        {
            juce::String error, note;
            auto input = InputFile::open (r.input, error);
            if (input != nullptr)
                chooseOutputFormat (r.output, input->getFormat(), input->getNumChannels(), (int) input->getSampleRate(),
                                    r.encoding, note, error);
            if (error.isNotEmpty())
                return Failure { exitFileFailed, error };
            totalSamples += input->getLengthInSamples();
        }
        return std::nullopt;
    }

    int jobsFor (const Options& options)
    {
        return options.jobs > 0 ? options.jobs : juce::jmax (1, juce::SystemStats::getNumCpus());
    }

    void printResults (const Options& options, const std::vector<RenderOutcome>& outcomes, double seconds, Console& console)
    {
        std::vector<RenderSummary> summaries;
        for (const auto& o : outcomes)
            summaries.push_back (o.summary);
        const int jobs = juce::jmin (jobsFor (options), (int) outcomes.size());

        if (options.json)
        {
            const auto json = options.isBatch() ? batchJson (summaries, seconds, jobs) : summaryJson (summaries.front());
            console.out << juce::JSON::toString (json, true) << "\n";
        }
        else if (! options.quiet)
        {
            for (const auto& s : summaries)
                console.out << summaryText (s);
            if (options.isBatch())
                console.out << batchText (summaries, seconds, jobs);
        }
    }

    int fail (Console& console, const Failure& failure)
    {
        console.err << "orvelle-render: " << failure.message << "\n";
        if (failure.status == exitUsage)
            console.err << "(orvelle-render --help shows how to use it)\n";
        return failure.status;
    }

    int run (const Options& options, Console& console)
    {
        std::vector<RenderRequest> requests;
        juce::int64 totalSamples = 0;
        if (auto failure = buildRequests (options, requests))
            return fail (console, *failure);
        if (auto failure = checkTargets (requests))
            return fail (console, *failure);
        if (auto failure = checkInputs (requests, totalSamples))
            return fail (console, *failure);

        const double startMs = juce::Time::getMillisecondCounterHiRes();
        ProgressBar progress (console.err, console.errIsTerminal && ! options.quiet, totalSamples);
        auto outcomes = renderAll (requests, jobsFor (options), [&] (juce::int64 done) { progress.show (done); });
        progress.finish();

        if (const int signalNumber = interruptionSignal(); signalNumber != 0)
            return fail (console, { exitInterrupted + signalNumber, "interrupted; no file was written" });

        for (const auto& o : outcomes)
            if (! o.succeeded())
                return fail (console, { exitFileFailed, o.error + (requests.size() > 1 ? " (no file was written)" : "") });

        for (auto& o : outcomes)
            for (auto& file : o.files)
                if (const auto committed = file->commit(); committed.failed())
                    return fail (console, { exitFileFailed, "cannot write " + quoted (file->getTarget()) + ": " + committed.getErrorMessage() });

        printResults (options, outcomes, (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0, console);
        return exitDone;
    }
} // namespace

int runRenderCommand (const juce::StringArray& arguments, Console& console)
{
    const auto parsed = parseOptions (arguments);
    if (parsed.error.isNotEmpty())
        return fail (console, { exitUsage, parsed.error });
    if (parsed.options.help)
    {
        console.out << usageText();
        return exitDone;
    }
    return run (parsed.options, console);
}
} // namespace KLV::Render
