#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace KLV::Render
{
/** How a render's output stores its samples, chosen by OUT's extension and the options. */
struct EncodingSettings
{
    static constexpr double defaultQuality = 8.0;
    // Whole-number outputs this shallow get dither: their rounding error would otherwise be
    // audible as distortion on quiet passages.
    static constexpr int deepestDitheredBits = 16;

    juce::String encoding; // empty: the input's, where the output's format can hold it
    std::optional<double> quality;   // 0 (smallest) to 10 (best), for lossy outputs; unset: defaultQuality
    bool dither = true;              // TPDF on whole-number outputs of deepestDitheredBits or fewer
    juce::uint64 ditherSeed = 0;     // the output's own noise (Quantiser::seedFor its name)
};

/** A libsndfile format: its container in the high bits and its encoding in the low ones. */
struct SoundFileFormat
{
    SoundFileFormat (int f = 0, bool wavWhenSmall = false) noexcept : format (f), wavWhenItFits (wavWhenSmall) {}

    int format;
    bool wavWhenItFits; // an RF64 file written as a WAV when it turns out small enough

    int container() const noexcept;
    int encoding() const noexcept;

    /** Whole-number samples the renderer scales and dithers itself; 0 for any other encoding. */
    int wholeNumberBits() const noexcept;
    bool isFloatingPoint() const noexcept;
    bool isLossy() const noexcept;

    /** "24-bit", "32-bit floating point", "Ogg Vorbis" and so on. */
    juce::String describeEncoding() const;
    /** "WAV", "Ogg Opus", "MP3" and so on. */
    juce::String describeContainer() const;
    /** Whether the container also holds floating-point samples (where --float can keep what
        passes full scale). */
    bool containerHoldsFloatingPoint() const;
};

/** Whether an output in `format` gets dither: whole numbers of 16 bits or fewer, unless it
    was turned off. */
bool isDithered (SoundFileFormat format, const EncodingSettings& settings) noexcept;

/** The encodings --encoding takes, for messages and the help. */
juce::String encodingNames();

/** Whether --encoding knows `name`. */
bool isEncodingName (const juce::String& name);

/** The output's format for a render of `input` to `output`: the container OUT's extension
    names, and the input's encoding where a writer of that container takes it at this rate
    and channel count, else the nearest it takes, with `note` saying what changed. A WAV file
    that `lengthInSamples` would take past 4 GiB is written as RF64 (with a note); an AIFF file
    is refused. On failure the format is 0 and `error` says why. */
SoundFileFormat chooseOutputFormat (const juce::File& output, SoundFileFormat input, int numChannels, int sampleRate,
                                    juce::int64 lengthInSamples, const EncodingSettings& settings, juce::String& note,
                                    juce::String& error);

/** The output extensions this program writes, for messages. */
juce::String knownExtensions();
} // namespace KLV::Render
