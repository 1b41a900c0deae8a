/*
 * Synthesises two stereo demonstration signals from fixed random seeds, so the same rate and
 * length always yield the same audio. speechPhrase strings syllables into words: each syllable is
 * a decaying pulse train, optionally led by filtered noise, sent through three formant resonators
 * and shaped by an attack-hold-release envelope. drumLoop places kick, snare and hat sounds on a
 * 120 beats-per-minute grid through addHit, which pans with a constant-power law. Both sum into a
 * cleared buffer and finish by normalising the peak, so every gain set along the way is only
 * relative.
 */
#include "DemoPhrase.h"

#include <array>
#include <cmath>
#include <functional>

namespace KLV::Demo
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** A two-pole resonator with unity gain at its centre. */
    struct Resonator
    {
        // All coefficients start at zero, so an untuned resonator outputs silence.
        double b0 = 0.0, a1 = 0.0, a2 = 0.0, y1 = 0.0, y2 = 0.0;

        void tune (double frequency, double bandwidth, double rate)
        {
            // The pole radius comes from the bandwidth: 100 Hz at 48000 Hz gives r =
            // exp(-pi*100/48000), about 0.9935.
            const double r = std::exp (-juce::MathConstants<double>::pi * bandwidth / rate);
            a1 = -2.0 * r * std::cos (twoPi * frequency / rate);
            a2 = r * r;
            // b0 = 1 - r, about 0.0065 in that example, scales down the larger resonant gain of a
            // narrower band.
            b0 = 1.0 - r;
        }

        double process (double x)
        {
            // No input history is kept: y[n] = b0*x[n] - a1*y[n-1] - a2*y[n-2].
            const double y = b0 * x - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    struct Vowel
    {
        std::array<double, 3> formants;
    };
    // Three formant centres in hertz for each vowel; each syllable picks one vowel at random.
    const Vowel vowels[] = { { { 730.0, 1090.0, 2440.0 } }, { { 270.0, 2290.0, 3010.0 } }, { { 300.0, 870.0, 2240.0 } },
                             { { 530.0, 1840.0, 2480.0 } }, { { 570.0, 840.0, 2410.0 } } };

    /** Rises in a few milliseconds, holds, and falls away: the loudness of one syllable. */
    double syllableEnvelope (double t, double length)
    {
        const double attack = 0.015, release = 0.06;
        if (t < 0.0 || t > length)
            return 0.0;
        if (t < attack)
            return t / attack;
        if (t > length - release)
            return (length - t) / release;
        return 1.0;
    }

    void addSyllable (juce::AudioBuffer<float>& out, double rate, double start, double length, double gain,
                      const Vowel& vowel, double pitch, bool hissFirst, juce::Random& random)
    {
        std::array<Resonator, 3> formants;
        for (size_t f = 0; f < 3; ++f)
            formants[f].tune (vowel.formants[f], 60.0 + 40.0 * (double) f, rate);
        Resonator hiss;
        hiss.tune (5200.0, 2500.0, rate);

        const double hissLength = hissFirst ? 0.06 : 0.0;
        const int first = (int) (start * rate);
        // The hiss precedes the voiced part, so count covers both: a 0.1 s syllable with hiss at
        // 48000 Hz spans 0.16 s, or 7680 samples.
        const int count = (int) ((length + hissLength) * rate);
        double phase = 0.0;
        // Samples that would fall past the buffer's end are dropped rather than written.
        for (int i = 0; i < count && first + i < out.getNumSamples(); ++i)
        {
            const double t = i / rate;
            double x = 0.0;
            // The hiss is windowed by a half sine over its 60 ms, so it starts and ends at zero.
            if (t < hissLength)
                x = 0.5 * hiss.process (random.nextDouble() * 2.0 - 1.0) * std::sin (juce::MathConstants<double>::pi * t / hissLength);
            else
            {
                const double voiced = t - hissLength;
                // The pitch falls through the syllable, as it does at the end of a phrase.
                phase += (pitch * (1.0 - 0.15 * voiced / length)) / rate;
                // (1 - frac(phase))^6 jumps to 1 at each period start and decays; its mean over a
                // period is 1/7, so subtracting 1/7 removes the DC offset.
                const double pulse = std::pow (1.0 - std::fmod (phase, 1.0), 6.0) - 1.0 / 7.0;
                double voice = 0.0;
                for (size_t f = 0; f < 3; ++f)
                    voice += formants[f].process (pulse) / (1.0 + (double) f);
                x = 2.5 * voice * syllableEnvelope (voiced, length);
            }
            for (int c = 0; c < out.getNumChannels(); ++c)
                out.addSample (c, first + i, (float) (gain * x));
        }
    }

    /** Scales the whole buffer so that its loudest sample sits at `peakDb`. */
    void normalise (juce::AudioBuffer<float>& audio, double peakDb)
    {
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        // A silent buffer is left untouched, which avoids dividing by a zero peak.
        if (peak > 0.0f)
            audio.applyGain ((float) juce::Decibels::decibelsToGain (peakDb) / peak);
    }

    void addHit (juce::AudioBuffer<float>& out, double rate, double start, double seconds,
                 const std::function<double (double)>& sound, double gain, double pan)
    {
        const int first = (int) (start * rate);
        const int count = (int) (seconds * rate);
        for (int i = 0; i < count && first + i < out.getNumSamples(); ++i)
        {
            const double x = gain * sound (i / rate);
            // A pan of 0 sends everything left and 1 everything right; 0.5 gives about 0.707 to
            // each side, so the squared gains always sum to one.
            out.addSample (0, first + i, (float) (x * std::sqrt (1.0 - pan)));
            // In a one-channel buffer only the left share is written.
            if (out.getNumChannels() > 1)
                out.addSample (1, first + i, (float) (x * std::sqrt (pan)));
        }
    }
} // namespace

juce::AudioBuffer<float> speechPhrase (double rate, double seconds)
{
    juce::AudioBuffer<float> out (2, (int) (seconds * rate));
    out.clear();
    // A fixed seed gives the same phrase on every call, with word lengths, pitches and vowels all
    // drawn in order from this one generator.
    juce::Random random (20260412);

    double t = 0.3;
    // New words stop starting one second before the end, although the last word may still run into
    // that second.
    while (t < seconds - 1.0)
    {
        // A word of one to four syllables at its own loudness, then a pause.
        const double wordGain = juce::Decibels::decibelsToGain (-16.0 + 15.0 * random.nextDouble());
        const double pitch = 105.0 + 50.0 * random.nextDouble();
        // nextInt(4) returns 0 to 3, so each word has one to four syllables.
        for (int s = 1 + random.nextInt (4); s > 0; --s)
        {
            const double length = 0.08 + 0.17 * random.nextDouble();
            const auto& vowel = vowels[(size_t) random.nextInt (5)];
            const bool hiss = random.nextInt (3) == 0;
            addSyllable (out, rate, t, length, wordGain * (0.7 + 0.3 * random.nextDouble()), vowel, pitch, hiss, random);
            // Advances past the voiced length, any hiss, and a 20 ms gap.
            t += length + (hiss ? 0.06 : 0.0) + 0.02;
        }
        t += 0.12 + 0.35 * random.nextDouble();
    }
    normalise (out, -4.0);
    return out;
}

juce::AudioBuffer<float> drumLoop (double rate, double seconds)
{
    juce::AudioBuffer<float> out (2, (int) (seconds * rate));
    out.clear();
    juce::Random random (19680301);

    auto kick = [] (double t) {
        // The pitch falls from 125 Hz to 45 Hz in the first few tens of milliseconds.
        const double phase = twoPi * (45.0 * t + 80.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        return std::sin (phase) * std::exp (-t / 0.18) + 0.3 * std::exp (-t / 0.002);
    };
    Resonator snareBody;
    snareBody.tune (1800.0, 2500.0, rate);
    // Captures the resonator and the generator by reference, so the filter state and the random
    // sequence carry on from one snare hit to the next.
    auto snare = [&] (double t) {
        const double noise = snareBody.process (random.nextDouble() * 2.0 - 1.0) * 3.0;
        return (0.6 * noise + 0.5 * std::sin (twoPi * 185.0 * t)) * std::exp (-t / 0.09);
    };
    double previous = 0.0;
    // previous outlives each hit, so every hat's first difference starts from the last noise value
    // of the hit before.
    auto hat = [&] (double t) {
        const double noise = random.nextDouble() * 2.0 - 1.0;
        const double high = noise - previous; // a first difference keeps only the top
        previous = noise;
        return 0.5 * high * std::exp (-t / 0.025);
    };

    const double beat = 0.5; // 120 beats per minute
    // Truncated to whole beats: 10.3 s gives 20 beats.
    const int beats = (int) (seconds / beat);
    for (int b = 0; b < beats; ++b)
    {
        const double t = b * beat;
        const bool barStart = b % 4 == 0;
        // Within each bar of four beats, kicks fall on beats 0 and 2, louder at the bar's start,
        // plus one halfway after beat 1; snares fall on beats 1 and 3; hats fall on every eighth,
        // the offbeat one quieter.
        if (b % 2 == 0)
            addHit (out, rate, t, 0.6, kick, barStart ? 0.9 : 0.75, 0.5);
        if (b % 4 == 1)
            addHit (out, rate, t + beat * 0.5, 0.6, kick, 0.55, 0.5); // the "and" after the second beat
        if (b % 2 == 1)
            addHit (out, rate, t, 0.4, snare, 0.4, 0.45);
        for (int eighth = 0; eighth < 2; ++eighth)
            addHit (out, rate, t + eighth * beat * 0.5, 0.15, hat, eighth == 0 ? 0.3 : 0.18, 0.7);
    }
    normalise (out, -3.0);
    return out;
}
} // namespace KLV::Demo
