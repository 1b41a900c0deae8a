#pragma once

#include "PendingFile.h"
#include "ProcessorSetup.h"
#include "RenderSummary.h"
#include "SoundFileFormat.h"

#include <atomic>
#include <memory>
#include <vector>

namespace KLV::Render
{
class InputFile;

/** One input file, where its results go and how to render it. */
struct RenderRequest
{
    juce::File input, output;
    juce::File gainReductionCsv, plot; // unset: not wanted
    ResolvedControls controls;
    juce::String programName;
    ProcessingSettings processing;
    EncodingSettings encoding;

    // What checkInput found: the input, open since then and set aside for its render, and the
    // output's format with a note on what changed from the input's.
    std::shared_ptr<InputFile> checkedInput;
    SoundFileFormat outputFormat;
    juce::String formatNote;
};

/** The result of one render: its summary and its files, written but not yet in place. */
struct RenderOutcome
{
    juce::String error;
    RenderSummary summary;
    std::vector<std::unique_ptr<PendingFile>> files;

    bool succeeded() const { return error.isEmpty(); }
};

/** Opens the request's input and chooses its output's format, before any render starts;
    false with the reason in `error`. The input stays open in the request, set aside, so that
    its render reads the very file that was checked. */
bool checkInput (RenderRequest& request, juce::String& error);

/** Renders one checked file (checkInput) through a processor of its own, so that it comes
    out the same however many other files are rendered beside it. Nothing is moved into place
    here: the caller commits the files once everything it asked for has succeeded. */
RenderOutcome renderFile (const RenderRequest& request, std::atomic<juce::int64>& samplesDone);
} // namespace KLV::Render
