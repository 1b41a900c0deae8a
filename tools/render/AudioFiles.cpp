/*
 * Opens input audio files and prepares the output encoding and writer for a render. openInput
 * checks in order: that the path is a file, that its chunk list is intact, that the format manager
 * can make a reader, and that the channel count, rate, depth and length are acceptable. It then
 * trims the reader's length to the bytes present. chooseEncoding picks the output format from the
 * output's extension and a bit depth from the input's. createWriter opens the destination stream
 * and hands it to that format's writer. Every message names the file by its full path in quotes.
 */
#include "AudioFiles.h"

#include "ChunkCheck.h"

namespace KLV::Render
{
namespace
{
    // Requested float output is always 32 bits, and chooseEncoding also treats any 32-bit WAV
    // depth as floating point.
    constexpr int floatBits = 32;

    // The processor's filters are designed for audio rates: below 8 kHz its side chain's band
    // limit passes the Nyquist frequency even when oversampled, and nothing records above
    // 768 kHz (a header claiming more, 10 GHz say, is damaged; no WAV header can hold it).
    constexpr double lowestSampleRate = 8000.0;
    constexpr double highestSampleRate = 768000.0;

    // The depths the framework's readers decode; any other (0, which a damaged AIFF header
    // gave, made its reader divide by zero) is a damaged header.
    bool isReadableDepth (int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64; }

    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    // Returns the smallest depth at or above wanted, or the largest depth when none reaches it.
    // For example, depths {8, 16, 24} give 24 for wanted 20 and also 24 for wanted 32; an empty
    // list gives 0.
    int nearestDepthAtLeast (const juce::Array<int>& depths, int wanted)
    {
        int chosen = 0;
        for (int depth : depths)
            if (depth >= wanted && (chosen == 0 || depth < chosen))
                chosen = depth;
        // No depth reached wanted, so the fallback is the largest one.
        if (chosen == 0)
            for (int depth : depths)
                chosen = juce::jmax (chosen, depth);
        return chosen;
    }

    /** A header can claim more samples than its file holds (a recording cut short, say); the
        framework would read the rest as silence. WAV and AIFF keep their samples uncompressed
        after a header of at least 44 and 54 bytes, so at most this many frames are there. */
    juce::String limitLengthToFile (juce::AudioFormatReader& reader, const juce::File& file)
    {
        const auto format = reader.getFormatName();
        // Any other format gets -1, so its length stays as its header gives it.
        const int header = format == "WAV file" ? 44 : format == "AIFF file" ? 54 : -1;
        // Each sample is rounded up to whole bytes, so stereo 24-bit gives 2 * 3 = 6 bytes per
        // frame.
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
        if (header < 0 || bytesPerFrame <= 0)
            return {};

        // A file shorter than its header gives 0 frames rather than a negative count. For example,
        // a 1,044-byte stereo 16-bit WAV holds at most (1044 - 44) / 4 = 250 frames.
        const auto held = juce::jmax ((juce::int64) 0, file.getSize() - header) / bytesPerFrame;
        if (reader.lengthInSamples <= held)
            return {};

        const auto claimed = reader.lengthInSamples;
        // Lowering the reader's own length makes every later read stop at the frames the file can
        // hold; the note returned is empty whenever nothing was cut.
        reader.lengthInSamples = held;
        return "the input's header claims " + juce::String (claimed) + " samples, the file holds at most "
             + juce::String (held) + "; those are rendered";
    }
} // namespace

AudioFileFormats::AudioFileFormats()
{
    // WAV is registered as the manager's default format and the others are not.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
#if JUCE_USE_FLAC
    manager.registerFormat (new juce::FlacAudioFormat(), false);
#endif
}

juce::String AudioFileFormats::formatNames()
{
    // JUCE_USE_FLAC is a 0 or 1 macro here, so both texts list exactly the formats the constructor
    // registers.
    return JUCE_USE_FLAC ? "WAV, AIFF or FLAC" : "WAV or AIFF";
}

juce::String AudioFileFormats::knownExtensions()
{
    return JUCE_USE_FLAC ? ".wav, .aif, .aiff or .flac" : ".wav, .aif or .aiff";
}

std::unique_ptr<juce::AudioFormatReader> AudioFileFormats::openInput (const juce::File& file, juce::String& error,
                                                                     juce::String* note)
{
    if (! file.existsAsFile())
    {
        // isDirectory tells apart the two reasons a path is not a readable file.
        error = "cannot read " + quoted (file) + (file.isDirectory() ? ": it is a folder" : ": no such file");
        return nullptr;
    }

    // The chunk check runs before createReaderFor, so a damaged chunk list never reaches a reader.
    if (const auto damage = findOversizedChunk (file); damage.isNotEmpty())
    {
        error = "cannot read " + quoted (file) + ": its header is damaged (" + damage + ")";
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read " + quoted (file) + ": not a " + formatNames() + " file this program can read";
        return nullptr;
    }
    // A count of zero is refused as well as any count above two.
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = quoted (file) + " has " + juce::String (reader->numChannels)
              + " channels; only mono and stereo files can be rendered";
        return nullptr;
    }
    // Writing the test as ! (rate > 0.0) also catches a NaN rate, which would fail both
    // comparisons of the range check below and slip through.
    if (! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0 || ! isReadableDepth ((int) reader->bitsPerSample))
    {
        error = "cannot read " + quoted (file) + ": its header gives no usable sample rate, depth or length";
        return nullptr;
    }
    // Both bounds are inclusive, so 8000 Hz and 768000 Hz themselves are accepted.
    if (reader->sampleRate < lowestSampleRate || reader->sampleRate > highestSampleRate)
    {
        error = quoted (file) + " has a sample rate of " + juce::String (reader->sampleRate) + " Hz; files from "
              + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz can be rendered";
        return nullptr;
    }

    // Trimming comes last, on a reader already known to have one or two channels and a depth of at
    // least 8, so bytesPerFrame is positive.
    const auto limited = limitLengthToFile (*reader, file);
    // The note is written even when empty, which clears any text the caller left in it.
    if (note != nullptr)
        *note = limited;
    return reader;
}

juce::AudioFormat* AudioFileFormats::formatFor (const juce::File& file) const
{
    // The extension includes its dot; a name without one gives null without a lookup.
    const auto extension = file.getFileExtension();
    if (extension.isEmpty())
        return nullptr;
    return manager.findFormatForFileExtension (extension);
}

OutputEncoding chooseEncoding (const AudioFileFormats& formats, const juce::File& output,
                               const juce::AudioFormatReader& input, bool floatRequested, juce::String& error)
{
    OutputEncoding encoding;
    encoding.format = formats.formatFor (output);
    if (encoding.format == nullptr)
    {
        // A .flac name fails here only in a build without FLAC, because otherwise the constructor
        // registered that format.
        const auto reason = output.hasFileExtension ("flac") ? juce::String ("this build has no FLAC codec")
                                                             : juce::String ("its extension names no format this program writes");
        error = "cannot write " + quoted (output) + ": " + reason + " (use " + AudioFileFormats::knownExtensions() + ")";
        return {};
    }

    const auto depths = encoding.format->getPossibleBitDepths();
    // The first word of the format's name, such as "WAV" from "WAV file", is used in messages.
    const auto formatName = encoding.format->getFormatName().upToFirstOccurrenceOf (" ", false, false);
    // Only the WAV format is allowed to write floating point here; AIFF and FLAC output keeps
    // whole-number samples.
    const bool canWriteFloat = dynamic_cast<juce::WavAudioFormat*> (encoding.format) != nullptr;

    if (floatRequested)
    {
        if (! canWriteFloat)
        {
            error = "--float needs a .wav output: " + formatName + " files are written with whole-number samples";
            return {};
        }
        encoding.bitsPerSample = floatBits;
        encoding.floatingPoint = true;
        return encoding;
    }

    const int wanted = (int) input.bitsPerSample;
    encoding.bitsPerSample = nearestDepthAtLeast (depths, wanted);
    // A 32-bit WAV output is always floating point, so 32-bit whole-number input changes kind,
    // which the second note reports.
    encoding.floatingPoint = canWriteFloat && encoding.bitsPerSample == floatBits;
    // A note is made when the depth changes, or when floating-point input goes to a format without
    // float. For example, 64-bit input to a format whose largest depth is 32 is written with 32
    // bits and gets a note.
    if (encoding.bitsPerSample != wanted || (input.usesFloatingPointData && ! canWriteFloat))
        encoding.note = formatName + " cannot hold the input's "
                      + juce::String (wanted) + "-bit " + (input.usesFloatingPointData ? "floating point" : "samples")
                      + "; written with " + juce::String (encoding.bitsPerSample) + " bits";
    else if (wanted == floatBits && ! input.usesFloatingPointData)
        encoding.note = "32-bit whole-number input is written as 32-bit floating point";
    return encoding;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputEncoding& encoding, const juce::File& destination,
                                                       double sampleRate, int numChannels, juce::String& error)
{
    // The stream stays owned by this unique_ptr until the writer exists, so each early return
    // closes it.
    auto stream = std::make_unique<juce::FileOutputStream> (destination);
    if (stream->failedToOpen())
    {
        error = stream->getStatus().getErrorMessage();
        return nullptr;
    }

    // The writer is created with no metadata and quality index 0.
    std::unique_ptr<juce::AudioFormatWriter> writer (encoding.format->createWriterFor (
        stream.get(), sampleRate, (unsigned int) numChannels, encoding.bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        error = encoding.format->getFormatName() + " cannot store " + juce::String (numChannels) + " channels of "
              + juce::String (encoding.bitsPerSample) + "-bit samples at " + juce::String (sampleRate) + " Hz";
        return nullptr;
    }
    stream.release(); // the writer owns it now
    return writer;
}
} // namespace KLV::Render
