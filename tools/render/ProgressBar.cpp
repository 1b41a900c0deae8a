/*
 * Draws a progress bar on one terminal line, redrawn in place with carriage returns. `show` draws
 * only after a delay since construction and a gap since the last draw. `finish`, which the
 * destructor also calls, blanks the line only if a bar was drawn.
 */
#include "ProgressBar.h"

namespace KLV::Render
{
namespace
{
    constexpr double delayBeforeShowingMs = 2000.0;
    constexpr double redrawIntervalMs = 100.0;
    constexpr int barWidth = 40;

    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

ProgressBar::ProgressBar (std::ostream& s, bool e, juce::int64 t)
    : stream (s), enabled (e), total (t), startMs (nowMs())
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::show (juce::int64 done)
{
    const double now = nowMs();
    if (! enabled || total <= 0 || now - startMs < delayBeforeShowingMs || now - lastDrawMs < redrawIntervalMs)
        return;

    // Clamped to 0–1. For example, 250 of 1000 fills 10 of the 40 cells and prints "25%".
    const double fraction = juce::jlimit (0.0, 1.0, (double) done / (double) total);
    const int filled = juce::roundToInt (fraction * barWidth);
    stream << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), ' ') << "] "
           << juce::roundToInt (fraction * 100.0) << "% " << std::flush;
    lastDrawMs = now;
    drawn = true;
}

void ProgressBar::finish()
{
    if (! drawn)
        return;
    // barWidth + 8 covers the brackets, the space and the widest percentage, "100% ": 1 + 40 + 2 +
    // 5 = 48 characters.
    stream << "\r" << std::string (barWidth + 8, ' ') << "\r" << std::flush;
    drawn = false;
}
} // namespace KLV::Render
