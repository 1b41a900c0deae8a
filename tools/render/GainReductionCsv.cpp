#include "GainReductionCsv.h"

namespace KLV::Render
{
juce::String gainReductionCsv (const RenderTrace& trace)
{
    juce::MemoryOutputStream text;
    text << "time_s,host_gr_reading,gain_reduction_db,needle\n";
    for (const auto& r : trace.readings)
        text << juce::String (r.timeSeconds, 6) << ',' << juce::String (r.hostReading, 6) << ','
             << juce::String (gainReductionDecibels (r.hostReading), 4) << ',' << juce::String (r.needle, 6) << '\n';
    return text.toString();
}
} // namespace KLV::Render
