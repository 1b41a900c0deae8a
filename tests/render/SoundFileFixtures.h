#pragma once

// Test files written and read with libsndfile directly, beside the renderer rather than
// through it: fixtures in every format it reads, and a reader of what it wrote.

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace KLV::Testing
{
struct SoundFileContent
{
    SF_INFO info {};
    std::vector<int> wholeNumbers; // interleaved, left-aligned in 32 bits as libsndfile gives them
    std::vector<double> samples;   // interleaved, full scale 1
};

inline SNDFILE* openForWriting (const juce::File& file, int format, int channels, int rate)
{
    SF_INFO info {};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        throw std::runtime_error ("test cannot write " + file.getFullPathName().toStdString() + ": " + sf_strerror (nullptr));
    return out;
}

/** Writes `samples` (interleaved, full scale 1) as `format`; with `before` run on the open file
    first, for metadata. */
template <typename Setup>
inline void writeSoundFile (const juce::File& file, int format, int channels, int rate, const std::vector<double>& samples,
                            Setup&& before)
{
    SNDFILE* out = openForWriting (file, format, channels, rate);
    before (out);
    sf_command (out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_double (out, samples.data(), (sf_count_t) samples.size() / channels);
    sf_close (out);
}

inline void writeSoundFile (const juce::File& file, int format, int channels, int rate, const std::vector<double>& samples)
{
    writeSoundFile (file, format, channels, rate, samples, [] (SNDFILE*) {});
}

/** Writes whole numbers, left-aligned in 32 bits, exactly as they are. */
inline void writeWholeNumbers (const juce::File& file, int format, int channels, int rate, const std::vector<int>& values)
{
    SNDFILE* out = openForWriting (file, format, channels, rate);
    sf_writef_int (out, values.data(), (sf_count_t) values.size() / channels);
    sf_close (out);
}

inline SoundFileContent readSoundFile (const juce::File& file)
{
    SoundFileContent content;
    SNDFILE* in = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &content.info);
    if (in == nullptr)
        throw std::runtime_error ("test cannot read " + file.getFullPathName().toStdString() + ": " + sf_strerror (nullptr));
    const auto values = (size_t) (content.info.frames * content.info.channels);
    content.wholeNumbers.resize (values);
    content.samples.resize (values);
    content.wholeNumbers.resize ((size_t) sf_readf_int (in, content.wholeNumbers.data(), content.info.frames) * (size_t) content.info.channels);
    sf_seek (in, 0, SEEK_SET);
    content.samples.resize ((size_t) sf_readf_double (in, content.samples.data(), content.info.frames) * (size_t) content.info.channels);
    sf_close (in);
    return content;
}

/** A stereo tone of falling and rising level, interleaved: enough to make the leveler work. */
inline std::vector<double> stereoTone (int frames, int rate)
{
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const double t = (double) i / rate;
            const double level = std::fmod (t, 0.2) < 0.1 ? 0.7 : 0.05;
            samples.push_back (level * std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 + 110.0 * c) * t));
        }
    return samples;
}
} // namespace KLV::Testing
