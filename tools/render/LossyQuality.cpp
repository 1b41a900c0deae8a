#include "LossyQuality.h"

#include <array>
#include <cmath>

namespace KLV::Render
{
namespace
{
    // Stereo kbit/s at each whole step of --quality; Vorbis's nominal rates at its quality
    // 0 to 9 are these, so its scale is taken as it is.
    constexpr std::array<double, 11> stereoRates { 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320 };

    // libsndfile's MP3 writer spans 32 to 320 kbit/s over its compression level (1 to 0), and
    // its Opus writer about 6 to 512 kbit/s for stereo.
    constexpr double mp3Lowest = 32.0, mp3Highest = 320.0;
    constexpr double opusLowest = 6.0, opusHighest = 512.0;

    void setLevel (SNDFILE* file, int command, double level)
    {
        level = juce::jlimit (0.0, 1.0, level);
        sf_command (file, command, &level, sizeof (level));
    }
} // namespace

double targetBitRateKbps (double quality, int numChannels)
{
    const double q = juce::jlimit (0.0, 10.0, quality);
    const auto below = (size_t) std::floor (q);
    const auto above = juce::jmin (below + 1, stereoRates.size() - 1);
    const double stereo = stereoRates[below] + (q - (double) below) * (stereoRates[above] - stereoRates[below]);
    return stereo * numChannels / 2.0;
}

void applyQuality (SNDFILE* file, SoundFileFormat format, double quality, int numChannels)
{
    const double stereoRate = targetBitRateKbps (quality, 2);
    switch (format.encoding())
    {
        case SF_FORMAT_MPEG_LAYER_III:
        {
            // Per channel the rate halves for mono, but the writer's scale is the stream's.
            const double rate = targetBitRateKbps (quality, numChannels);
            int mode = SF_BITRATE_MODE_AVERAGE;
            sf_command (file, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
            setLevel (file, SFC_SET_COMPRESSION_LEVEL, 1.0 - (rate - mp3Lowest) / (mp3Highest - mp3Lowest));
            break;
        }
        case SF_FORMAT_OPUS:
            setLevel (file, SFC_SET_COMPRESSION_LEVEL, 1.0 - (stereoRate - opusLowest) / (opusHighest - opusLowest));
            break;
        case SF_FORMAT_VORBIS:
            setLevel (file, SFC_SET_VBR_ENCODING_QUALITY, juce::jlimit (0.0, 10.0, quality) / 10.0);
            break;
        default:
            break;
    }
}
} // namespace KLV::Render
