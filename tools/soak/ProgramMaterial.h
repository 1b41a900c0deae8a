#pragma once

#include <cstdint>
#include <random>

namespace orvelle::soak
{
/** The kinds of signal a leveling amplifier meets in a long session, and some it should survive. */
enum class Material
{
    speech,     // voiced syllables and hissing consonants with pauses between words
    drums,      // kick, snare and hats at 120 beats per minute
    sweep,      // a logarithmic sine sweep from 20 Hz to near the top of the band
    silence,
    noise,      // white noise at full scale
    dc,         // a constant at full scale
    lowSine,    // 10 Hz at full scale
    nanBursts,  // a tone with short runs of NaN and infinities in it
    count
};

const char* nameOf (Material material);

/** Generates an endless stereo programme: each material in turn for a few seconds. */
class ProgramMaterial
{
public:
    ProgramMaterial (double sampleRate, std::uint32_t seed);

    /** The material of the next sample, and whether it starts a new segment there. */
    Material current() const noexcept { return material; }
    bool atSegmentStart() const noexcept { return position == 0; }

    void fill (float* left, float* right, int numSamples);

    static constexpr double segmentSeconds = 4.0;

private:
    double next();
    double speech();
    double drums();
    double sweep();
    double nanBurst();
    double uniform() { return std::uniform_real_distribution<double> (-1.0, 1.0) (random); }

    double sampleRate;
    std::mt19937 random;
    Material material = Material::speech;
    long position = 0;
    long segmentLength;

    // Speech: a glottal pulse through two formant resonators, shaped into syllables.
    double pitchPhase = 0.0, pitch = 140.0;
    double formant1 = 700.0, formant2 = 1200.0;
    double r1[2] {}, r2[2] {};
    long syllableLength = 1, syllablePosition = 0;
    bool voiced = true, pause = false;

    double sweepPhase = 0.0;
    double tonePhase = 0.0;
    long nanLeft = 0;
};
} // namespace orvelle::soak
