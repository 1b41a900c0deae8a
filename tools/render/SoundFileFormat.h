#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** How a render's output stores its samples, chosen by OUT's extension and the options. */
struct EncodingSettings
{
    static constexpr double defaultQuality = 8.0;

    juce::String encoding; // empty: the input's, where the output's format can hold it
    double quality = defaultQuality; // 0 (smallest) to 10 (best), for lossy outputs
    bool dither = true;              // TPDF on whole-number outputs of 16 bits or fewer
};

/** A libsndfile format: its container in the high bits and its encoding in the low ones. */
struct SoundFileFormat
{
    int format = 0;

    int container() const noexcept;
    int encoding() const noexcept;

    /** Whole-number samples the renderer scales and dithers itself; 0 for any other encoding. */
    int wholeNumberBits() const noexcept;
    bool isFloatingPoint() const noexcept;
    bool isLossy() const noexcept;

    /** "24-bit", "32-bit floating point", "Ogg Vorbis" and so on. */
    juce::String describeEncoding() const;
    juce::String describeContainer() const;
};

/** The encodings --encoding takes, for messages and the help. */
juce::String encodingNames();

/** Whether --encoding knows `name`. */
bool isEncodingName (const juce::String& name);

/** The output's format for a render of `input` to `output`: the container OUT's extension
    names, and the input's encoding where that container can hold it at this rate and channel
    count, else the nearest it can, with `note` saying what changed. On failure the format is
    0 and `error` says why. */
SoundFileFormat chooseOutputFormat (const juce::File& output, SoundFileFormat input, int numChannels, int sampleRate,
                                    const EncodingSettings& settings, juce::String& note, juce::String& error);

/** The output extensions this program writes, for messages. */
juce::String knownExtensions();
} // namespace KLV::Render
