/*
 * Generates an endless, repeatable stereo test signal one sample at a time. fill asks next for
 * each value, and next hands the work to the generator for the current material; fill then limits
 * finite values to full scale and derives the right channel from the left. A position counter,
 * shared by all the generators, counts samples within the segment. When it reaches segmentLength
 * it wraps, and the material moves to the next one in enum order. Generators that need continuity
 * keep their phase or filter state in members. All randomness comes from one seeded Mersenne
 * Twister.
 */
#include "ProgramMaterial.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvelle::soak
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // A two-pole resonator at `frequency` with a bandwidth of about 80 Hz.
    double resonate (double input, double frequency, double sampleRate, double (&state)[2])
    {
        // Pole radius exp(-pi*B/fs) for an 80 Hz bandwidth; at 48000 Hz it is about 0.99478.
        const auto radius = std::exp (-3.14159 * 80.0 / sampleRate);
        const auto output = input * (1.0 - radius) + 2.0 * radius * std::cos (twoPi * frequency / sampleRate) * state[0]
                          - radius * radius * state[1];
        // state[1] must take the old y[n-1] before state[0] is overwritten, or the recursion would
        // lose it.
        state[1] = state[0];
        state[0] = output;
        return output;
    }
} // namespace

const char* nameOf (Material material)
{
    switch (material)
    {
        case Material::speech:    return "speech";
        case Material::drums:     return "drums";
        case Material::sweep:     return "sweep";
        case Material::silence:   return "silence";
        case Material::noise:     return "full-scale noise";
        case Material::dc:        return "DC";
        case Material::lowSine:   return "10 Hz sine";
        case Material::nanBursts: return "NaN bursts";
        case Material::count:     break;
    }
    return "?";
}

// Four seconds at 44100 Hz gives 176400 samples per segment.
ProgramMaterial::ProgramMaterial (double rate, std::uint32_t seed)
    : sampleRate (rate), random (seed), segmentLength ((long) (segmentSeconds * rate))
{
}

void ProgramMaterial::fill (float* left, float* right, int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
    {
        // Programme material stays within full scale; what is not a number stays as it is.
        const auto raw = next();
        // NaN and infinities pass through unclamped, so the nanBursts material reaches the
        // processor intact.
        const auto x = std::isfinite (raw) ? std::clamp (raw, -1.0, 1.0) : raw;
        // The channels differ a little, as a real mix does, except where the value is not a number.
        left[n] = (float) x;
        right[n] = (float) (std::isfinite (x) ? 0.9 * x : x);

        // The material can change in the middle of a block; resetting position makes
        // atSegmentStart true for the next sample.
        if (++position == segmentLength)
        {
            position = 0;
            material = (Material) (((int) material + 1) % (int) Material::count);
        }
    }
}

double ProgramMaterial::next()
{
    // t restarts at each segment, so the 10 Hz sine always begins at phase zero.
    const auto t = (double) position / sampleRate;
    switch (material)
    {
        case Material::speech:    return speech();
        case Material::drums:     return drums();
        case Material::sweep:     return sweep();
        case Material::silence:   return 0.0;
        case Material::noise:     return uniform();
        case Material::dc:        return 1.0;
        case Material::lowSine:   return std::sin (twoPi * 10.0 * t);
        case Material::nanBursts: return nanBurst();
        case Material::count:     break;
    }
    return 0.0;
}

double ProgramMaterial::speech()
{
    // syllableLength starts at 1 and syllablePosition at 0, so the first call draws a new
    // syllable. Each syllable lasts 0.08 to 0.3 s and is a pause about 20% of the time. It is
    // voiced about 75% of the time, with pitch from 110 to 200 Hz.
    if (++syllablePosition >= syllableLength)
    {
        syllablePosition = 0;
        syllableLength = (long) (sampleRate * (0.08 + 0.22 * (uniform() * 0.5 + 0.5)));
        pause = uniform() > 0.6;
        voiced = uniform() > -0.5;
        pitch = 110.0 + 90.0 * (uniform() * 0.5 + 0.5);
        formant1 = 300.0 + 500.0 * (uniform() * 0.5 + 0.5);
        formant2 = 900.0 + 1600.0 * (uniform() * 0.5 + 0.5);
    }
    if (pause)
        return 0.0;

    const auto envelope = std::sin (3.14159 * (double) syllablePosition / (double) syllableLength);
    double excitation;
    if (voiced)
    {
        pitchPhase += pitch / sampleRate;
        pitchPhase -= std::floor (pitchPhase);
        // A pulse for 10% of each period and -0.11 otherwise: the mean is 0.1 - 0.099, nearly
        // zero.
        excitation = pitchPhase < 0.1 ? 1.0 : -0.11;
    }
    else
    {
        excitation = 0.3 * uniform();
    }
    return 6.0 * envelope * (resonate (excitation, formant1, sampleRate, r1) + 0.5 * resonate (excitation, formant2, sampleRate, r2));
}

double ProgramMaterial::drums()
{
    const auto beat = 0.5; // seconds
    // The pattern repeats each second: a kick at 0, a snare at 0.5 s and a hat every 0.25 s.
    const auto t = std::fmod ((double) position / sampleRate, 2.0 * beat);
    const auto kickTime = t;
    const auto snareTime = t - beat;
    const auto hatTime = std::fmod (t, beat / 2.0);

    // The kick's frequency is 50 + 400*exp(-t/0.03) Hz, so it falls from 450 Hz toward 50 Hz.
    auto kick = 0.95 * std::exp (-kickTime / 0.12) * std::sin (twoPi * (50.0 * kickTime + 12.0 * (1.0 - std::exp (-kickTime / 0.03))));
    auto snare = snareTime >= 0.0 ? 0.7 * std::exp (-snareTime / 0.06) * uniform() : 0.0;
    auto hat = 0.2 * std::exp (-hatTime / 0.01) * uniform();
    return kick + snare + hat;
}

double ProgramMaterial::sweep()
{
    const auto top = 0.45 * sampleRate;
    const auto progress = (double) position / (double) segmentLength;
    // Exponential in progress, so each octave takes equal time; the phase is accumulated so the
    // sine stays continuous.
    const auto frequency = 20.0 * std::pow (top / 20.0, progress);
    sweepPhase += frequency / sampleRate;
    sweepPhase -= std::floor (sweepPhase);
    return 0.7 * std::sin (twoPi * sweepPhase);
}

double ProgramMaterial::nanBurst()
{
    tonePhase += 440.0 / sampleRate;
    tonePhase -= std::floor (tonePhase);
    const auto tone = 0.5 * std::sin (twoPi * tonePhase);

    // The chance is 4/fs per sample. A burst lasts 1 to 512 samples.
    if (nanLeft == 0 && uniform() > 1.0 - 8.0 / sampleRate) // about four bursts a second
        nanLeft = 1 + (long) ((uniform() * 0.5 + 0.5) * 512.0);

    if (nanLeft > 0)
    {
        --nanLeft;
        const auto kind = uniform();
        // 10% +inf, 10% -inf, 80% NaN.
        return kind > 0.8 ? std::numeric_limits<double>::infinity()
             : kind > 0.6 ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
    }
    return tone;
}
} // namespace orvelle::soak
