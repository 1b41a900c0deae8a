#pragma once

#include "GainReductionHistory.h"
#include "PendingFile.h"

namespace KLV::Render
{
/** The --gr-csv report, one row per processed block, written to its pending file as the
    render goes, so that a long render at a small block size costs no memory for it. The
    first failed write is kept and reported by `finish`; nothing is written after it. */
class GainReductionCsv
{
public:
    /** Opens `file` and writes the header; `getOpenResult` says whether that worked. */
    explicit GainReductionCsv (PendingFile& file);

    const juce::Result& getOpenResult() const noexcept { return status; }

    void add (const GainReductionReading& reading);

    /** Writes what is buffered and completes the file. */
    juce::Result finish();

private:
    PendingFile& file;
    juce::MemoryOutputStream buffer;
    juce::Result status = juce::Result::ok();

    void flush();
};
} // namespace KLV::Render
