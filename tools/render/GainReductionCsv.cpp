/*
 * Streams one CSV row per reading into a pending file, gathering rows in memory and appending them
 * whenever about 64 KiB have built up. After the first failed open or append, `status` stays
 * failed, and later flushes only discard the buffer. `finish` reports that first failure ahead of
 * the file's own completion result.
 */
#include "GainReductionCsv.h"

namespace KLV::Render
{
namespace
{
    // Rows are gathered and written in pieces of about this size.
    constexpr size_t flushBytes = 1 << 16;
} // namespace

GainReductionCsv::GainReductionCsv (PendingFile& f) : file (f)
{
    status = file.open();
    buffer << "time_s,host_gr_reading,gain_reduction_db,needle\n";
}

void GainReductionCsv::add (const GainReductionReading& r)
{
    buffer << juce::String (r.timeSeconds, 6) << ',' << juce::String (r.hostReading, 6) << ','
           << juce::String (gainReductionDecibels (r.hostReading), 4) << ',' << juce::String (r.needle, 6) << '\n';
    if (buffer.getDataSize() >= flushBytes)
        flush();
}

void GainReductionCsv::flush()
{
    if (status.wasOk())
        status = file.append (buffer.getData(), buffer.getDataSize());
    buffer.reset();
}

juce::Result GainReductionCsv::finish()
{
    flush();
    const auto finished = file.finish();
    return status.failed() ? status : finished;
}
} // namespace KLV::Render
