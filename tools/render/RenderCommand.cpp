#include "RenderCommand.h"

#include "BatchRunner.h"
#include "CommitGroup.h"
#include "FileIdentity.h"
#include "InputBudget.h"
#include "InputFile.h"
#include "Interruption.h"
#include "ProgressBar.h"
#include "Quoted.h"
#include "SystemError.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    struct Failure
    {
        int status;
        juce::String message;
    };

    /** The output folder, made when it is missing, with any of its parents that are missing
        too. What was made for this run is taken away again when the run leaves nothing in it. */
    class OutputFolder
    {
    public:
        ~OutputFolder()
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                ::rmdir (it->getFullPathName().toRawUTF8()); // only ever removes an empty folder
        }

        std::optional<juce::String> make (const juce::File& folder)
        {
            if (folder.isDirectory())
                return std::nullopt;
            if (folder.exists())
                return "the output folder " + quoted (folder) + " is a file";

            juce::Array<juce::File> missing;
            for (auto f = folder; ! f.exists() && f != f.getParentDirectory(); f = f.getParentDirectory())
                missing.insert (0, f);
            for (const auto& f : missing)
            {
                if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) != 0)
                    return "cannot make the output folder " + quoted (f) + ": " + systemErrorText();
                made.push_back (f);
            }
            return std::nullopt;
        }

    private:
        std::vector<juce::File> made; // outermost first
    };

    int jobsFor (const Options& options)
    {
        return options.jobs > 0 ? options.jobs : juce::jmax (1, juce::SystemStats::getNumCpus());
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

    std::optional<Failure> buildRequests (const Options& options, std::vector<RenderRequest>& requests, OutputFolder& outputFolder)
    {
        RenderRequest common;
        common.processing = options.processing;
        common.encoding = options.encoding;
        if (auto failure = resolveControls (options.controls, common.controls, common.programName))
            return failure;

        if (options.isBatch())
        {
            const auto folder = fileFromArgument (options.outputFolder);
            if (const auto problem = outputFolder.make (folder))
                return Failure { exitFileFailed, *problem };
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
        request.processing.loudnessOnOwnThread = jobsFor (options) > 1 && juce::SystemStats::getNumCpus() > 1;
        requests.push_back (request);
        return std::nullopt;
    }

    /** No output may be an input and no two outputs the same file. */
    std::optional<Failure> checkTargets (const std::vector<RenderRequest>& requests, const juce::File& stateTarget)
    {
        juce::Array<juce::File> targets;
        if (stateTarget != juce::File())
            targets.add (stateTarget);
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
        }
        return std::nullopt;
    }

    /** Every output must be one this user may write (or replace, with --force) in a folder
        that is there. With `refused` given, a render whose output cannot be written is taken
        out of the requests and its reason added there, as an input that cannot be read is;
        without, it stops everything. The state file is the whole run's. */
    std::optional<Failure> checkWritable (std::vector<RenderRequest>& requests, const juce::File& stateTarget,
                                          bool replaceProtected, juce::StringArray* refused)
    {
        const auto whyNot = [replaceProtected] (const juce::File& target) -> juce::String
        {
            if (target == juce::File())
                return {};
            const auto reason = reasonTargetCannotBeWritten (target, replaceProtected);
            return reason.isEmpty() ? reason : "cannot write " + quoted (target) + ": " + reason;
        };
        if (const auto error = whyNot (stateTarget); error.isNotEmpty())
            return Failure { exitFileFailed, error };

        std::vector<RenderRequest> writable;
        for (auto& r : requests)
        {
            juce::String error;
            for (const auto& target : { r.output, r.gainReductionCsv, r.plot })
                if (error.isEmpty())
                    error = whyNot (target);
            if (error.isEmpty())
                writable.push_back (std::move (r));
            else if (refused == nullptr)
                return Failure { exitFileFailed, error };
            else
                refused->add (error);
        }
        requests = std::move (writable);
        return std::nullopt;
    }

    std::function<void()> betweenCheckAndRender;

    /** Opens every input and checks that its output can take it, before any rendering
        starts; returns the total number of input samples. With `refused` given, an input
        that fails is taken out of the requests and its reason added there; without, it
        stops everything.
        Each input stays open for its render, so that what is rendered is what was checked.
        Beyond the descriptors the process may open (InputBudget.h) an input is closed
        until its render and opened again then, and taken only if it is still that file. */
    std::optional<Failure> checkInputs (std::vector<RenderRequest>& requests, int jobs, juce::int64& totalSamples,
                                        juce::StringArray* refused)
    {
        totalSamples = 0;
        const auto keptOpen = inputsToKeepOpen (requests.size(), jobs);
        std::vector<RenderRequest> readable;
        for (auto& r : requests)
        {
            juce::String error;
            if (! checkInput (r, error) && refused == nullptr)
                return Failure { exitFileFailed, error };
            if (error.isNotEmpty())
            {
                refused->add (error);
                continue;
            }
            if (readable.size() >= keptOpen)
                r.checkedInput->closeUntilResumed();
            totalSamples += r.checkedInput->getLengthInSamples();
            readable.push_back (std::move (r));
        }
        requests = std::move (readable);
        return std::nullopt;
    }

    /** The state the render used, written beside its target, when it was asked for. */
    std::optional<Failure> writeStateFile (const Options& options, const RenderRequest& any, std::unique_ptr<PendingFile>& file)
    {
        if (options.saveState.isEmpty())
            return std::nullopt;
        const auto state = stateFor (any.controls);
        file = std::make_unique<PendingFile> (fileFromArgument (options.saveState));
        if (const auto written = file->write (state.getData(), state.getSize()); written.failed())
            return Failure { exitFileFailed, "cannot write " + quoted (file->getTarget()) + ": " + written.getErrorMessage() };
        return std::nullopt;
    }

    /** Puts the files in place together, or none of them. */
    std::optional<Failure> commit (const std::vector<PendingFile*>& files)
    {
        juce::StringArray notRestored;
        const auto committed = commitTogether (files, notRestored);
        if (committed.wasOk())
            return std::nullopt;
        if (notRestored.isEmpty())
            return Failure { exitFileFailed, committed.getErrorMessage() + " (every other file is as it was)" };
        return Failure { exitFileFailed, committed.getErrorMessage() + "; these were already replaced and could not be put back: "
                                             + notRestored.joinIntoString (", ") };
    }

    std::vector<PendingFile*> filesOf (RenderOutcome& outcome)
    {
        std::vector<PendingFile*> files;
        for (auto& file : outcome.files)
            files.push_back (file.get());
        return files;
    }

    /** Whether everything printed on standard output reached it (a full disk, a closed pipe
        fail it): a report that cannot be read must not pass for success. */
    bool flushed (Console& console)
    {
        console.out.flush();
        return ! console.out.fail();
    }

    /** What the user should be warned of goes to the error stream, so that it is seen also
        with --quiet and never mixed into the results. */
    void printWarnings (const std::vector<RenderOutcome>& outcomes, Console& console)
    {
        for (const auto& o : outcomes)
            if (o.succeeded() && o.summary.note.isNotEmpty())
                console.err << "orvelle-render: warning: " << o.summary.input << ": " << o.summary.note << "\n";
    }

    void printResults (const Options& options, const std::vector<RenderOutcome>& outcomes, double seconds, Console& console)
    {
        std::vector<RenderSummary> summaries;
        for (const auto& o : outcomes)
            if (o.succeeded())
                summaries.push_back (o.summary);
        if (summaries.empty())
            return;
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

    /** What an interruption threw away: renders that had finished are not put in place
        either, so that a stopped run changes no file. */
    juce::String interruptedText (const std::vector<RenderOutcome>& outcomes)
    {
        const auto finished = std::count_if (outcomes.begin(), outcomes.end(), [] (const auto& o) { return o.succeeded(); });
        if (finished == 0)
            return "interrupted; no file was written";
        return "interrupted; no file was written (" + juce::String ((int) finished) + " of the " + juce::String ((int) outcomes.size())
             + " renders had finished and " + (finished == 1 ? "was" : "were") + " discarded)";
    }

    int fail (Console& console, const Failure& failure)
    {
        console.err << "orvelle-render: " << failure.message << "\n";
        if (failure.status == exitUsage)
            console.err << "(orvelle-render --help shows how to use it)\n";
        return failure.status;
    }

    void report (Console& console, const juce::String& message)
    {
        console.err << "orvelle-render: " << message << "\n";
    }

    /** Without --keep-going: every file is rendered before any is put in place, and either
        all of them are or none. */
    int commitAll (std::vector<RenderOutcome>& outcomes, std::unique_ptr<PendingFile>& stateFile, bool batch, Console& console)
    {
        std::vector<PendingFile*> files;
        for (auto& o : outcomes)
        {
            if (! o.succeeded())
                return fail (console, { exitFileFailed, o.error + (batch ? " (no file was written)" : "") });
            for (auto* file : filesOf (o))
                files.push_back (file);
        }
        if (stateFile != nullptr)
            files.push_back (stateFile.get());
        if (auto failure = commit (files))
            return fail (console, *failure);
        return exitDone;
    }

    /** With --keep-going: each file that rendered is put in place on its own, each failure
        is reported, and the status says whether any failed. */
    int commitEach (std::vector<RenderOutcome>& outcomes, std::unique_ptr<PendingFile>& stateFile,
                    const juce::StringArray& refused, Console& console)
    {
        int failures = refused.size();
        for (auto& o : outcomes)
        {
            if (o.succeeded())
                if (auto failure = commit (filesOf (o)))
                    o.error = failure->message;
            if (! o.succeeded())
            {
                report (console, o.error);
                ++failures;
            }
        }
        if (stateFile != nullptr)
            if (auto failure = commit ({ stateFile.get() }))
            {
                report (console, failure->message);
                ++failures;
            }
        if (failures > 0)
            report (console, juce::String (failures) + (failures == 1 ? " file" : " files") + " failed; the others are in place");
        return failures > 0 ? (int) exitFileFailed : (int) exitDone;
    }

    int run (const Options& options, Console& console)
    {
        std::vector<RenderRequest> requests;
        juce::int64 totalSamples = 0;
        OutputFolder outputFolder;
        juce::StringArray refused;
        const auto stateTarget = options.saveState.isNotEmpty() ? fileFromArgument (options.saveState) : juce::File();
        if (auto failure = buildRequests (options, requests, outputFolder))
            return fail (console, *failure);
        if (auto failure = checkTargets (requests, stateTarget))
            return fail (console, *failure);
        if (auto failure = checkWritable (requests, stateTarget, options.force, options.keepGoing ? &refused : nullptr))
            return fail (console, *failure);
        if (auto failure = checkInputs (requests, jobsFor (options), totalSamples, options.keepGoing ? &refused : nullptr))
            return fail (console, *failure);
        if (betweenCheckAndRender)
            betweenCheckAndRender();
        for (const auto& reason : refused)
            report (console, reason);

        std::unique_ptr<PendingFile> stateFile;
        if (! requests.empty())
            if (auto failure = writeStateFile (options, requests.front(), stateFile))
                return fail (console, *failure);

        const double startMs = juce::Time::getMillisecondCounterHiRes();
        ProgressBar progress (console.err, console.errIsTerminal && ! options.quiet, totalSamples);
        auto outcomes = renderAll (requests, jobsFor (options), [&] (juce::int64 done) { progress.show (done); });
        progress.finish();

        if (const int signalNumber = interruptionSignal(); signalNumber != 0)
            return fail (console, { exitInterrupted + signalNumber, interruptedText (outcomes) });

        const int status = options.keepGoing ? commitEach (outcomes, stateFile, refused, console)
                                             : commitAll (outcomes, stateFile, requests.size() > 1, console);
        if (status != exitDone && ! options.keepGoing)
            return status;

        printWarnings (outcomes, console);
        printResults (options, outcomes, (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0, console);
        if (! flushed (console))
            return fail (console, { exitFileFailed, "the results could not be written to standard output (" + systemErrorText()
                                                        + "); the files are in place" });
        return status;
    }
} // namespace

int runRenderCommand (const juce::StringArray& arguments, Console& console)
{
    const auto parsed = parseOptions (arguments);
    if (parsed.error.isNotEmpty())
        return fail (console, { exitUsage, parsed.error });
    if (parsed.options.help || parsed.options.version)
    {
        console.out << (parsed.options.help ? usageText() : versionText());
        return flushed (console) ? exitDone : (int) exitFileFailed;
    }
    return run (parsed.options, console);
}

void setBetweenCheckAndRender (std::function<void()> action)
{
    betweenCheckAndRender = std::move (action);
}
} // namespace KLV::Render
