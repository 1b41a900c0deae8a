#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace KLV::Demo
{
/** Speech-like bursts: syllables of a voiced buzz through vowel formants with hissing
    consonants, in words whose loudness wanders by about 15 dB, as a speaker's does. */
juce::AudioBuffer<float> speechPhrase (double sampleRate, double seconds);

/** A drum pattern at 120 beats per minute: kick, snare and closed hi-hat, with the accents
    a player gives it. */
juce::AudioBuffer<float> drumLoop (double sampleRate, double seconds);
} // namespace KLV::Demo
