#pragma once

#include "LoudnessMeter.h"

namespace KLV::Render
{
/** The loudness fields of a version 2 broadcast extension: integrated loudness, loudness
    range, true peak and the loudest momentary and short-term windows, in hundredths. */
struct BroadcastLoudness
{
    // What the fields hold where nothing was measured.
    static constexpr short notMeasured = 0x7fff;

    short integrated = notMeasured, range = notMeasured, truePeak = notMeasured, maxMomentary = notMeasured,
          maxShortTerm = notMeasured;

    static BroadcastLoudness of (const LoudnessFigures& figures);

    /** Whether the integrated loudness could be measured; without it the fields are unset. */
    bool isMeasured() const noexcept { return integrated != notMeasured; }

    /** Stores them in the "bext" chunk of the finished WAVE file open as `fd`; false when it
        has none of version 2 or more. */
    bool writeTo (int fd) const;
};
} // namespace KLV::Render
