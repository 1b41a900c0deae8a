// Files of every kind the renderer reads, what it writes for each, and the metadata it keeps.
#include "InputFile.h"
#include "LossyQuality.h"
#include "OutputFile.h"
#include "RenderTestSupport.h"
#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace KLV;
using namespace KLV::Testing;

namespace
{
constexpr int rate = 48000;

// Options arrive by value, so placing the input and output paths in front of them changes only
// this call's copy; the command line always reads input path, output path, then the options.
CommandResult render (const juce::File& in, const juce::File& out, juce::StringArray options = {})
{
    options.insert (0, in.getFullPathName());
    options.insert (1, out.getFullPathName());
    return runCommand (options);
}

/** Whole numbers of `bits` bits, left-aligned: both ends of the range, the upper half that
    once came back one step low, and random values between. */
std::vector<int> wholeNumberSamples (int bits, int frames)
{
    // The largest positive value of a signed `bits`-bit number: for 16 bits, 32767, so the list
    // begins with -32768 and 32767.
    const juce::int64 top = ((juce::int64) 1 << (bits - 1)) - 1;
    // Fixed values go first, so every file starts with both ends of the range and the values
    // around the middle of the upper half before any random ones.
    std::vector<juce::int64> values { -top - 1, top, top - 1, top / 2 + 1, top / 2 + 2, -top, 1, -1, 0 };
    // A fixed seed makes each fixture the same on every run, so a failure can be repeated.
    std::mt19937 random (42);
    std::uniform_int_distribution<juce::int64> any (-top - 1, top);
    // Two values per frame, because every fixture here is stereo and its samples are interleaved.
    while ((int) values.size() < frames * 2)
        values.push_back (any (random));
    std::vector<int> samples;
    for (auto v : values)
        samples.push_back ((int) (juce::uint32) ((juce::uint64) v << (32 - bits)));
    return samples;
}
} // namespace

// Each test gets its own scratch folder; calling it with a name gives a file inside it, so tests
// do not see each other's files.
class RenderFormats : public ::testing::Test
{
protected:
    ScratchFolder scratch;
};

namespace
{
// One input depth to test: the file name to write it under, its libsndfile format flags, and its
// bit count.
struct DepthCase
{
    const char* name;
    int format;
    int bits; // 0: floating point
};

// 8 bits appears twice because WAV stores 8-bit samples unsigned and AIFF stores them signed, so
// both conversions are covered.
const DepthCase everyDepth[] = {
    { "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8 },
    { "in.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8 },
    { "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16 },
    { "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24 },
    { "in.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24 },
    { "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 32 },
    { "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0 },
    { "in.w64", SF_FORMAT_W64 | SF_FORMAT_DOUBLE, 0 },
};

/** A file of the case's depth: both ends of its range and random values between, from its
    first sample. */
void writeDepthFixture (const juce::File& file, const DepthCase& c, int frames)
{
    // Whole-number depths are written as the integers themselves, so the input holds exactly the
    // values the test later compares.
    if (c.bits > 0)
    {
        writeWholeNumbers (file, c.format, 2, rate, wholeNumberSamples (c.bits, frames));
        return;
    }
    std::mt19937 random (7);
    std::uniform_real_distribution<double> any (-1.0, 1.0);
    // Edge values first: both full-scale ends, a value just under full scale, a very small value
    // and negative zero.
    std::vector<double> samples { -1.0, 1.0, 0.999999, 1.0e-30, -0.0 };
    while ((int) samples.size() < frames * 2)
        samples.push_back (any (random));
    writeSoundFile (file, c.format, 2, rate, samples);
}

// Compares format, length, and the samples read both as whole numbers and as floating point; the
// frame count is an ASSERT so that unequal lengths end the check before the vectors are compared.
void expectSameSamples (const juce::File& original, const juce::File& copy)
{
    const auto a = readSoundFile (original), b = readSoundFile (copy);
    EXPECT_EQ (b.info.format, a.info.format);
    ASSERT_EQ (b.info.frames, a.info.frames);
    EXPECT_TRUE (b.wholeNumbers == a.wholeNumbers);
    EXPECT_TRUE (b.samples == a.samples);
}
} // namespace

// Drives the reader and writer directly rather than through the command line, so any loss found
// here lies in them and not in processing.
TEST_F (RenderFormats, TheFileReaderAndWriterGiveEveryDepthBackBitForBit)
{
    for (const auto& c : everyDepth)
    {
        SCOPED_TRACE (juce::String (c.name) + " format 0x" + juce::String::toHexString (c.format));
        // `c.name + 2` skips the leading "in", so "in.wav" gives "out.wav" and the output keeps
        // the input's extension.
        const auto in = scratch (c.name), out = scratch (juce::String ("out") + (c.name + 2));
        // 3000 frames are read back as three full blocks of 1000.
        writeDepthFixture (in, c, 3000);

        juce::String error, note;
        auto input = Render::InputFile::open (in, error);
        ASSERT_NE (input, nullptr) << error;
        // Without dither turned off, depths of 16 bits and below would get noise added and no
        // longer match bit for bit.
        Render::EncodingSettings undithered;
        undithered.dither = false;
        // The output has the input's extension, so the chosen format is expected to be the input's
        // own; the note is not checked here.
        const auto format = Render::chooseOutputFormat (out, input->getFormat(), 2, rate, 3000, undithered, note, error);
        Render::PendingFile pending (out);
        auto output = Render::OutputFile::create (pending, format, 2, rate, undithered, error);
        ASSERT_NE (output, nullptr) << error;
        juce::AudioBuffer<double> block (2, 1000);
        // `read` returns the frames it filled, and the loop stops once it returns nothing more;
        // only that many frames of the block are written.
        for (int got; (got = input->read (block, 1000, error)) > 0;)
            ASSERT_TRUE (output->write (block.getArrayOfWritePointers(), 0, got).wasOk());
        // The writer is finished before the pending file is committed, and the output is read only
        // after the commit.
        ASSERT_TRUE (output->finish().wasOk());
        ASSERT_TRUE (pending.commit().wasOk());
        expectSameSamples (in, out);
    }
}

// The same round trip through the whole command: with POWER off and no dither, processing must
// leave every sample as it was.
TEST_F (RenderFormats, PowerOffWithoutDitherGivesEveryDepthBackBitForBit)
{
    // From the first sample: the render starts with POWER off, nothing glides in from on.
    for (const auto& c : everyDepth)
    {
        SCOPED_TRACE (juce::String (c.name) + " format 0x" + juce::String::toHexString (c.format));
        const auto in = scratch (c.name), out = scratch (juce::String ("out") + (c.name + 2));
        writeDepthFixture (in, c, 3000);
        const auto result = render (in, out, { "--power", "off", "--dither", "none" });
        ASSERT_EQ (result.status, 0) << result.err;
        expectSameSamples (in, out);
    }
}

TEST_F (RenderFormats, ShallowOutputsAreDitheredByDefault)
{
    const auto in = scratch ("in.wav"), out = scratch ("out.wav");
    // 4000 stereo frames give 8000 samples; the first ones are the range ends and middle values.
    writeWholeNumbers (in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, wholeNumberSamples (16, 4000));
    // Only POWER is turned off, so dither stays at its default; the output takes the input's 16
    // bits.
    ASSERT_EQ (render (in, out, { "--power", "off" }).status, 0);

    const auto original = readSoundFile (in), rendered = readSoundFile (out);
    ASSERT_EQ (rendered.wholeNumbers.size(), original.wholeNumbers.size());
    int changed = 0;
    for (size_t i = 0; i < original.wholeNumbers.size(); ++i)
    {
        // Samples are left-aligned, so one 16-bit step is 65536: a rendered 0x00010000 against an
        // original 0 gives a step of 1.
        const auto step = ((juce::int64) rendered.wholeNumbers[i] - original.wholeNumbers[i]) / 65536;
        // Samples at full scale can have their dither clipped away, so they are never counted as
        // changed.
        const bool atTop = original.wholeNumbers[i] == 0x7fff0000 || original.wholeNumbers[i] == (int) 0x80000000;
        ASSERT_LE (std::abs (step), 1) << i; // triangular dither moves a sample one step at most
        changed += step != 0 && ! atTop ? 1 : 0;
    }
    // With 8000 samples, more than 1600 must have moved.
    EXPECT_GT (changed, (int) original.wholeNumbers.size() / 5); // a quarter of them, as triangular noise goes

    // The same render twice is the same file.
    const auto again = scratch ("again/out.wav");
    // The subfolder is created first, since rendering into it needs it to exist.
    again.getParentDirectory().createDirectory();
    ASSERT_EQ (render (in, again, { "--power", "off" }).status, 0);
    EXPECT_TRUE (readSoundFile (again).wholeNumbers == rendered.wholeNumbers);
}

TEST_F (RenderFormats, EachOutputAndChannelGetsDitherOfItsOwn)
{
    // Silence at POWER off: what the 16-bit files hold is their dither alone. Stems whose
    // dither were one sequence would add it by amplitude when summed, not by power.
    const auto in = scratch ("silence.wav"), a = scratch ("a.wav"), b = scratch ("b.wav");
    // `rate * 4` samples of stereo make 96000 frames, two seconds of zeros.
    writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, rate, std::vector<double> ((size_t) rate * 4, 0.0));
    for (const auto& out : { a, b })
        ASSERT_EQ (render (in, out, { "--power", "off", "--encoding", "16" }).status, 0);

    // Normalised correlation of two sample sequences, each read with its own stride; strides of 2
    // with starts 0 and 1 compare the left channel of one file with its right channel.
    const auto correlation = [] (const std::vector<int>& x, const std::vector<int>& y, size_t stepX, size_t stepY, size_t startY)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = 0, j = startY; i < x.size() && j < y.size(); i += stepX, j += stepY)
        {
            xy += (double) x[i] * y[j];
            xx += (double) x[i] * x[i];
            yy += (double) y[j] * y[j];
        }
        // If either sequence were all zeros this would be NaN, and any check against NaN fails, so
        // outputs carrying no dither at all fail too.
        return xy / std::sqrt (xx * yy);
    };
    const auto noiseA = readSoundFile (a).wholeNumbers, noiseB = readSoundFile (b).wholeNumbers;
    EXPECT_LT (std::abs (correlation (noiseA, noiseB, 1, 1, 0)), 0.03) << "two outputs share their dither";
    EXPECT_LT (std::abs (correlation (noiseA, noiseA, 2, 2, 1)), 0.03) << "two channels share their dither";
}

// Each case compares the renderer's decoding of a format with libsndfile's, by rendering both the
// original and libsndfile's decoding written out as a double WAV.
TEST_F (RenderFormats, EveryCommonFormatRendersAsItsDecodedSamplesDo)
{
    struct Case
    {
        const char* name;
        int format;
        int rate;
    };
    const Case cases[] = {
        { "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100 },
        { "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100 },
        { "in.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000 },
        { "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100 },
        { "in.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 48000 },
        { "in.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 96000 },
        { "in.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 48000 },
        { "ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000 },
        { "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000 },
        { "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 48000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = scratch (c.name), out = scratch ("out.wav");
        const auto reference = scratch ("reference.wav"), referenceOut = scratch ("reference-out.wav");
        // The first argument asks for a quarter second's frames at the case's own rate.
        writeSoundFile (in, c.format, 2, c.rate, stereoTone (c.rate / 4, c.rate));

        // The reference: what libsndfile decodes, handed over as floating-point WAV.
        const auto decoded = readSoundFile (in);
        // Lossy codecs may change the length, but at least half of the frames must come back, or
        // the reference would be too short to mean anything.
        ASSERT_GT (decoded.info.frames, c.rate / 8);
        writeSoundFile (reference, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, c.rate, decoded.samples);

        // The reference render needs no `--encoding`: its input is already a double WAV, and the
        // output follows the input's encoding.
        const auto result = render (in, out, { "--encoding", "double", "--double" });
        ASSERT_EQ (result.status, 0) << result.err;
        ASSERT_EQ (render (reference, referenceOut, { "--double" }).status, 0);

        const auto rendered = readSoundFile (out), expected = readSoundFile (referenceOut);
        EXPECT_EQ (rendered.info.samplerate, c.rate);
        EXPECT_EQ (rendered.info.channels, 2);
        // The renderer must decode exactly as many frames as libsndfile did, including for lossy
        // formats.
        ASSERT_EQ (rendered.info.frames, decoded.info.frames);
        EXPECT_TRUE (rendered.samples == expected.samples);
    }
}

TEST_F (RenderFormats, FlacOutputDecodesToTheWavOutput)
{
    // Each depth is checked separately; the FLAC output must keep the input's depth.
    for (int format : { SF_FORMAT_PCM_16, SF_FORMAT_PCM_24 })
    {
        SCOPED_TRACE (format);
        const auto in = scratch ("in.wav"), wav = scratch ("out.wav"), flac = scratch ("out.flac");
        writeSoundFile (in, SF_FORMAT_WAV | format, 2, rate, stereoTone (rate / 2, rate));
        // A gain of 7 makes the render change the samples, so both containers carry processed
        // audio, not a copy.
        ASSERT_EQ (render (in, wav, { "--gain", "7" }).status, 0);
        ASSERT_EQ (render (in, flac, { "--gain", "7" }).status, 0);

        const auto fromWav = readSoundFile (wav), fromFlac = readSoundFile (flac);
        EXPECT_EQ (fromFlac.info.format, SF_FORMAT_FLAC | format);
        ASSERT_EQ (fromFlac.info.frames, rate / 2);
        // FLAC is lossless, so its decoded whole numbers must equal the WAV's exactly.
        EXPECT_TRUE (fromFlac.wholeNumbers == fromWav.wholeNumbers);
    }
}

TEST_F (RenderFormats, OutputEncodingFollowsTheInputOrTheOption)
{
    struct Case
    {
        const char* input;
        int inputFormat;
        const char* output;
        juce::StringArray options;
        int expected;      // the output's format, 0: refused
        const char* words; // in the note or the refusal, or nothing
    };
    // With no option, the output takes the input's encoding when its container can hold it; a
    // depth FLAC can't hold comes down to 24 bits with a note, and lossy input written to WAV or
    // AIFF becomes 32-bit floating point.
    const Case cases[] = {
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "b.caf", {}, SF_FORMAT_CAF | SF_FORMAT_PCM_24, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "b.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_32, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "b.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
          "FLAC cannot hold the input's 32-bit samples; written as 24-bit" },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "b.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
          "FLAC cannot hold the input's 32-bit floating point samples; written as 24-bit" },
        { "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "b.rf64", {}, SF_FORMAT_RF64 | SF_FORMAT_PCM_16, nullptr },
        { "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "b.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
          "WAV cannot hold the input's Vorbis" },
        { "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "b.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
          "WAV cannot hold the input's MPEG" },
        { "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "b.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
          "AIFF cannot hold the input's MPEG" },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "b.wav", { "--encoding", "16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.wav", { "--encoding", "ulaw" }, SF_FORMAT_WAV | SF_FORMAT_ULAW, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.w64", { "--float" }, SF_FORMAT_W64 | SF_FORMAT_FLOAT, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.mp3", {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.opus", {}, SF_FORMAT_OGG | SF_FORMAT_OPUS, nullptr },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.flac", { "--float" }, 0, "FLAC files cannot hold --encoding float" },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.ogg", { "--encoding", "24" }, 0, "Ogg Vorbis files have an encoding of their own" },
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "b.xyz", {}, 0, "its extension names no format this program writes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " -> " + c.output + " " + c.options.joinIntoString (" "));
        const auto in = scratch (c.input), out = scratch (c.output);
        writeSoundFile (in, c.inputFormat, 2, rate, stereoTone (rate / 10, rate));
        const auto result = render (in, out, c.options);
        // A refused render must exit with status 1, give the reason, and leave no output file
        // behind.
        if (c.expected == 0)
        {
            EXPECT_EQ (result.status, 1);
            EXPECT_NE (result.err.find (c.words), std::string::npos) << result.err;
            EXPECT_FALSE (out.exists());
            continue;
        }
        ASSERT_EQ (result.status, 0) << result.err;
        EXPECT_EQ (readSoundFile (out).info.format, c.expected);
        // The `&&` keeps `find` from being called with a null pointer; cases without words pass
        // only when the condition is false on both sides.
        EXPECT_EQ (c.words != nullptr && (result.out + result.err).find (c.words) != std::string::npos, c.words != nullptr)
            << result.out << result.err;
        // Several cases write to the same output name, so each starts with none already there.
        out.deleteFile();
    }

    // Opus holds a few rates only; nothing is resampled.
    const auto in = scratch ("a.wav");
    // 44100 Hz is not among Opus's rates, so the default encoding for ".opus" must be refused
    // rather than resampled.
    writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, stereoTone (4410, 44100));
    const auto refused = render (in, scratch ("b.opus"));
    EXPECT_EQ (refused.status, 1);
    EXPECT_NE (refused.err.find ("b.opus': Opus only supports sample rates of 8000, 12000, 16000, 24000, and 48000"), std::string::npos) << refused.err;
}

TEST_F (RenderFormats, AWavPastItsHeadersLimitIsWrittenAsRf64AndAnAiffRefused)
{
    // 24 minutes of 192 kHz stereo in 64-bit floating point: 4.4 GB.
    const juce::int64 longFile = 24LL * 60 * 192000;
    // Only the encoding's flags are given; the other fields keep their defaults.
    const Render::SoundFileFormat doubles { SF_FORMAT_WAV | SF_FORMAT_DOUBLE };
    juce::String note, error;
    // 276,480,000 stereo frames of 8 bytes each come to 4,423,680,000 bytes, past WAV's 4 GiB
    // (4,294,967,296).
    auto format = Render::chooseOutputFormat (scratch ("long.wav"), doubles, 2, 192000, longFile, {}, note, error);
    EXPECT_EQ (format.format, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE) << error;
    // The flag lets the writer fall back to plain WAV if the file turns out to fit.
    EXPECT_TRUE (format.wavWhenItFits);
    EXPECT_TRUE (note.contains ("written as RF64")) << note;

    // The note is cleared so that the note from the first call can't be taken for one from this
    // call.
    note = {};
    // Half the length, about 2.2 GB, fits a WAV, so no note is expected.
    format = Render::chooseOutputFormat (scratch ("short.wav"), doubles, 2, 192000, longFile / 2, {}, note, error);
    EXPECT_EQ (format.format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    EXPECT_TRUE (note.isEmpty()) << note;

    format = Render::chooseOutputFormat (scratch ("long.aif"), doubles, 2, 192000, longFile, {}, note, error);
    EXPECT_EQ (format.format, 0);
    EXPECT_TRUE (error.contains ("long.aif': the output would pass the 4 GiB an AIFF file can hold; name it .w64")) << error;

    // Written as RF64 and shorter than feared (an input cut short), it ends as a WAV (in its
    // extensible form), and the check of the finished file takes it.
    const auto out = scratch ("short.wav");
    Render::PendingFile pending (out);
    // RF64 is asked for with the WAV fallback flag set, then only 1000 silent frames are written.
    auto output = Render::OutputFile::create (pending, { SF_FORMAT_RF64 | SF_FORMAT_PCM_24, true }, 2, rate, {}, error);
    ASSERT_NE (output, nullptr) << error;
    juce::AudioBuffer<double> block (2, 1000);
    block.clear();
    ASSERT_TRUE (output->write (block.getArrayOfWritePointers(), 0, 1000).wasOk());
    const auto finished = output->finish();
    EXPECT_TRUE (finished.wasOk()) << finished.getErrorMessage();
    ASSERT_TRUE (pending.commit().wasOk());
    // The finished file is read as the extensible WAV form, not RF64.
    EXPECT_EQ (readSoundFile (out).info.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
}

TEST_F (RenderFormats, LossyQualityTradesSizeForSound)
{
    const auto in = scratch ("in.wav");
    // `rate * 2` frames make two seconds of tone.
    writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, stereoTone (rate * 2, rate));
    for (const char* extension : { "ogg", "mp3", "opus" })
    {
        SCOPED_TRACE (extension);
        const auto small = scratch (juce::String ("small.") + extension), large = scratch (juce::String ("large.") + extension);
        ASSERT_EQ (render (in, small, { "--quality", "1" }).status, 0);
        ASSERT_EQ (render (in, large, { "--quality", "10" }).status, 0);
        // Passes only if the quality-10 file is more than one and a half times the size of the
        // quality-1 file.
        EXPECT_LT (small.getSize() * 3 / 2, large.getSize());
    }
}

TEST_F (RenderFormats, QualityMeansOneBitRateInEveryLossyFormat)
{
    // Noise, which no encoder can make small: the default (8) is about 256 kbit/s in each.
    const auto in = scratch ("noise.wav");
    std::mt19937 random (3);
    std::normal_distribution<double> noise (0.0, 0.15);
    // `rate * 2 * 4` samples are four seconds of stereo noise with a standard deviation of 0.15.
    std::vector<double> samples ((size_t) rate * 2 * 4);
    for (auto& s : samples)
        s = noise (random);
    writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, samples);
    // Both checks fit 16 kbit/s per quality point per channel: 8 × 16 × 2 = 256 and 4.5 × 16 × 1 =
    // 72.
    EXPECT_DOUBLE_EQ (Render::targetBitRateKbps (Render::EncodingSettings::defaultQuality, 2), 256.0);
    EXPECT_DOUBLE_EQ (Render::targetBitRateKbps (4.5, 1), 72.0);

    for (const char* extension : { "ogg", "mp3", "opus" })
    {
        SCOPED_TRACE (extension);
        const auto out = scratch (juce::String ("out.") + extension);
        ASSERT_EQ (render (in, out).status, 0);
        // Bytes times 8, divided by four seconds and by 1000, give kbit/s; container overhead
        // counts too, and the window is 179.2 to 332.8.
        const double kbps = (double) out.getSize() * 8.0 / 4.0 / 1000.0;
        EXPECT_GT (kbps, 256.0 * 0.7);
        EXPECT_LT (kbps, 256.0 * 1.3);
    }
}

TEST_F (RenderFormats, BroadcastTextAndCueMetadataSurvive)
{
    const auto in = scratch ("take.wav");
    // 10 × 3600 × 48000 = 1,728,000,000 samples, which fits in 32 bits, so the high word written
    // is zero.
    constexpr juce::uint64 tenHours = 10ull * 3600ull * rate;
    writeSoundFile (in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, rate, stereoTone (rate / 2, rate), [&] (SNDFILE* file) {
        SF_BROADCAST_INFO bext {};
        std::strcpy (bext.description, "Interview, take 4");
        std::strcpy (bext.originator, "Field recorder");
        bext.time_reference_low = (juce::uint32) tenHours;
        bext.time_reference_high = (juce::uint32) (tenHours >> 32);
        const char history[] = "A=PCM,F=48000,W=24,M=stereo,T=field recorder\r\n";
        std::strcpy (bext.coding_history, history);
        // The stored coding history length counts the CR LF but not the terminating null.
        bext.coding_history_size = sizeof (history) - 1;
        sf_command (file, SFC_SET_BROADCAST_INFO, &bext, sizeof (bext));
        sf_set_string (file, SF_STR_TITLE, "Morning interview");
        sf_set_string (file, SF_STR_ARTIST, "Radio desk");
        SF_CUES cues {};
        cues.cue_count = 2;
        // Two cues at sample offsets 1200 and 9000; these offsets are what is checked after the
        // render.
        cues.cue_points[0] = { 1, 0, 0x61746164, 0, 0, 1200, "question" };
        cues.cue_points[1] = { 2, 0, 0x61746164, 0, 0, 9000, "answer" };
        sf_command (file, SFC_SET_CUE, &cues, sizeof (cues));
    });

    const auto out = scratch ("out.wav");
    // A gain of 6 makes the render process the audio and record that in the coding history.
    ASSERT_EQ (render (in, out, { "--gain", "6" }).status, 0);
    SF_INFO info {};
    SNDFILE* file = sf_open (out.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr);
    // A struct with room for 4096 bytes of coding history, so the history is read whole after the
    // renderer has added to it.
    SF_BROADCAST_INFO_VAR (4096) bext {};
    ASSERT_EQ (sf_command (file, SFC_GET_BROADCAST_INFO, &bext, sizeof (bext)), SF_TRUE);
    EXPECT_STREQ (bext.description, "Interview, take 4");
    EXPECT_STREQ (bext.originator, "Field recorder");
    // The two 32-bit halves of the time reference are joined back into one 64-bit sample count
    // before it is compared.
    EXPECT_EQ (((juce::uint64) bext.time_reference_high << 32) | bext.time_reference_low, tenHours);
    const juce::String history (bext.coding_history);
    EXPECT_TRUE (history.startsWith ("A=PCM,F=48000,W=24,M=stereo,T=field recorder\r\n")) << history;
    // The input's history line must still be first, followed by the renderer's own line naming the
    // gain.
    EXPECT_TRUE (history.contains ("T=Orvelle orvelle-render; GAIN 6.0")) << history;
    EXPECT_STREQ (sf_get_string (file, SF_STR_TITLE), "Morning interview");
    EXPECT_STREQ (sf_get_string (file, SF_STR_ARTIST), "Radio desk");
    SF_CUES cues {};
    ASSERT_EQ (sf_command (file, SFC_GET_CUE, &cues, sizeof (cues)), SF_TRUE);
    ASSERT_EQ (cues.cue_count, 2u);
    EXPECT_EQ (cues.cue_points[0].sample_offset, 1200u);
    EXPECT_EQ (cues.cue_points[1].sample_offset, 9000u); // libsndfile keeps no names for a WAV file's cues
    sf_close (file);

    // FLAC keeps the text but has no place for the rest, and says so.
    const auto flac = scratch ("out.flac");
    // No options here: the FLAC output must keep the title even without processing, and the render
    // must say which metadata it dropped.
    const auto result = render (in, flac);
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_NE ((result.out + result.err).find ("FLAC files cannot hold the input's broadcast extension"), std::string::npos)
        << result.out << result.err;
    file = sf_open (flac.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr);
    EXPECT_STREQ (sf_get_string (file, SF_STR_TITLE), "Morning interview");
    sf_close (file);
}
