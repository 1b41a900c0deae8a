/*
 * Rewrites or drops the loudness-describing tags of a render's output according to its measured
 * loudness. restateLoudnessTags walks the fields once: tags not about loudness stay, the track
 * peak and track gains get measured values, and every other loudness tag is erased and named in a
 * note.
 */
#include "LoudnessTags.h"

#include "Decibels.h"

#include <cmath>

namespace KLV::Render
{
namespace
{
    // ReplayGain 2 brings a track to -18 LUFS; the Opus header's R128 gains to -23 LUFS,
    // as signed 8.8 fixed-point decibels.
    constexpr double replayGainReferenceLufs = -18.0;
    constexpr double r128ReferenceLufs = -23.0;

    bool describesLoudness (const juce::String& name)
    {
        const auto upper = name.toUpperCase();
        // Compared upper-cased, so case does not matter; iTunNORM is matched both bare and with a
        // COMMENT: prefix.
        return upper.startsWith ("REPLAYGAIN_") || upper.startsWith ("R128_") || upper.startsWith ("MP3GAIN_")
            || upper == "ITUNNORM" || upper == "COMMENT:ITUNNORM";
    }

    /** A gain as ReplayGain writes it: "+2.50 dB", "-4.80 dB". */
    juce::String signedDecibels (double gain)
    {
        const auto text = juce::String (gain, 2);
        // Two decimals with a plus sign when not negative: a gain of 2.5 gives "+2.50 dB".
        return (text.startsWithChar ('-') ? text : "+" + text) + " dB";
    }

    /** The value the output's measurement gives the field, or nothing. */
    juce::String measuredValue (const juce::String& name, const LoudnessFigures& output)
    {
        const auto upper = name.toUpperCase();
        if (upper == "REPLAYGAIN_TRACK_PEAK" && std::isfinite (output.truePeakDbtp))
            return juce::String (fromDecibels (output.truePeakDbtp), 6);
        if (! std::isfinite (output.integratedLufs))
            return {};
        if (upper == "REPLAYGAIN_TRACK_GAIN")
            return signedDecibels (replayGainReferenceLufs - output.integratedLufs);
        if (upper == "R128_TRACK_GAIN")
            return juce::String (juce::jlimit (-32768, 32767, (int) std::lround ((r128ReferenceLufs - output.integratedLufs) * 256.0)));
        return {};
    }
} // namespace

juce::String restateLoudnessTags (TagFields& fields, const LoudnessFigures& output)
{
    juce::StringArray removed;
    for (auto it = fields.begin(); it != fields.end();)
    {
        if (! describesLoudness (it->first))
        {
            ++it;
            continue;
        }
        if (const auto value = measuredValue (it->first, output); value.isNotEmpty())
        {
            it->second = juce::StringArray (value);
            ++it;
            continue;
        }
        removed.add (it->first);
        // erase returns the next element, so the loop goes on without skipping any field.
        it = fields.erase (it);
    }
    if (removed.isEmpty())
        return {};
    // Singular or plural wording by the number of removed tags.
    return "the input's " + removed.joinIntoString (", ") + (removed.size() == 1 ? " tag describes" : " tags describe")
         + " loudness the render changed and the output's measurement does not give; left out";
}
} // namespace KLV::Render
