#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace KLV::Render
{
/** A one-line progress bar on a terminal. It appears only once the work has taken a couple
    of seconds, so short renders print nothing, and it is redrawn at most ten times a
    second. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool enabled, juce::int64 total);
    ~ProgressBar();

    void show (juce::int64 done);
    /** Clears the bar from the line, if it was drawn. */
    void finish();

private:
    std::ostream& stream;
    const bool enabled;
    const juce::int64 total;
    const double startMs;
    double lastDrawMs = 0.0;
    bool drawn = false;
};
} // namespace KLV::Render
