#pragma once

#include "EngineHarness.h"

#include <cmath>
#include <cstdint>

namespace KLV::Testing
{
/** Three seconds of material that takes the engine through its whole range: a gliding tone
    and a high tone under noise, in passages from near silence to well over full scale, with
    a loud low-frequency burst that charges the input stage's integrator, and true silence
    in which the cell releases. The right channel plays the same kind of material in its own
    rhythm, so the two channels differ sample by sample. */
inline Channels variedProgramme (double rate, int channels)
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    constexpr double levels[] = { 0.02, 0.9, 0.3, 1.6, 0.0, 0.6, 0.05, 1.1 };
    const size_t length = (size_t) (3.0 * rate);

    Channels audio ((size_t) channels, std::vector<double> (length));
    uint32_t noise = 22222u;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        noise = noise * 1664525u + 1013904223u;
        const double white = (double) (noise >> 8) / 8388608.0 - 1.0;

        for (int c = 0; c < channels; ++c)
        {
            const double passage = 0.23 + 0.06 * c; // seconds per level
            const double level = levels[((size_t) (t / passage) + (size_t) c) % std::size (levels)];
            const double glide = std::sin (twoPi * (180.0 + 90.0 * c) * t * (1.0 + 0.5 * t));
            const double high = std::sin (twoPi * (5300.0 - 700.0 * c) * t);
            const double low = t > 1.9 && t < 2.2 ? 0.9 * std::sin (twoPi * 31.0 * t) : 0.0;
            audio[(size_t) c][i] = level * (0.6 * glide + 0.25 * high + 0.1 * white) + low;
        }
    }
    return audio;
}

/** Runs the programme through the engine in blocks of uneven size, with the controls turned
    while it plays: GAIN and PEAK REDUCTION moved at a third, POWER off for a tenth from the
    half and on again. `limit` selects the mode from the start. */
inline Channels runVariedProgramme (OrvelleDsp& engine, const Channels& audio, bool limit)
{
    engine.parameterChanged (modeParameter, limit ? 1.0f : 0.0f);
    engine.parameterChanged (gainParameter, 0.62f);
    engine.parameterChanged (peakReductionParameter, 0.75f);

    const size_t length = audio.empty() ? 0 : audio[0].size();
    Channels out;
    for (size_t start = 0; start < length;)
    {
        const size_t block = std::min<size_t> (length - start, 97 + (start * 7) % 411);
        Channels part (audio.size());
        for (size_t c = 0; c < audio.size(); ++c)
            part[c].assign (audio[c].begin() + (long) start, audio[c].begin() + (long) (start + block));
        part = runEngine (engine, part, (int) block);
        out.resize (audio.size());
        for (size_t c = 0; c < audio.size(); ++c)
            out[c].insert (out[c].end(), part[c].begin(), part[c].end());

        start += block;
        const double done = (double) start / (double) length;
        if (done > 1.0 / 3.0)
        {
            engine.parameterChanged (gainParameter, 0.45f);
            engine.parameterChanged (peakReductionParameter, 1.0f);
        }
        engine.parameterChanged (powerParameter, done > 0.5 && done < 0.6 ? 0.0f : 1.0f);
    }
    return out;
}
} // namespace KLV::Testing
