/*
 * Decides which libsndfile format a render's output is written in and describes formats in words.
 * The inputs are the output's extension, the input's format, channel count, rate, length and the
 * user's encoding settings. chooseOutputFormat first picks a container by extension and an
 * encoding through chooseEncoding. fitLength then swaps a WAV that is too long for RF64, or
 * refuses an AIFF that is too long. Whether a format really works is learned by opening a
 * libsndfile writer on NullFile, a virtual file that discards its bytes. A result whose format is
 * 0 means failure, with the reason in error; warnings gather in note.
 */
#include "SoundFileFormat.h"

#include "Quoted.h"
#include "SoundFileDescriptor.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace KLV::Render
{
namespace
{
    struct Container
    {
        const char* extensions; // space-separated, lower case
        int format;             // container, with the encoding for the lossy ones
        const char* name;
    };

    const std::vector<Container>& containers()
    {
        // Order matters here: containerFor returns the first row that lists the extension, and
        // describeContainer returns the first row whose container and encoding match. Lossy rows
        // carry their encoding in the format, and chooseEncoding treats it as fixed.
        static const std::vector<Container> table {
            { "wav wave", SF_FORMAT_WAV, "WAV" },
            { "aif aiff aifc", SF_FORMAT_AIFF, "AIFF" },
            { "flac", SF_FORMAT_FLAC, "FLAC" },
            { "caf", SF_FORMAT_CAF, "CAF" },
            { "w64", SF_FORMAT_W64, "W64" },
            { "rf64", SF_FORMAT_RF64, "RF64" },
            { "au snd", SF_FORMAT_AU, "AU" },
            { "ogg oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis" },
            { "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "Ogg Opus" },
            { "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "MP3" },
        };
        return table;
    }

    struct NamedEncoding
    {
        const char* name;
        std::vector<int> encodings; // the first the container takes is used
    };

    const std::vector<NamedEncoding>& namedEncodings()
    {
        // These are the names --encoding accepts, compared without case. "8" lists signed before
        // unsigned, so a container that takes both gets signed samples.
        static const std::vector<NamedEncoding> table {
            { "8", { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8 } },
            { "16", { SF_FORMAT_PCM_16 } },
            { "24", { SF_FORMAT_PCM_24 } },
            { "32", { SF_FORMAT_PCM_32 } },
            { "float", { SF_FORMAT_FLOAT } },
            { "double", { SF_FORMAT_DOUBLE } },
            { "ulaw", { SF_FORMAT_ULAW } },
            { "alaw", { SF_FORMAT_ALAW } },
        };
        return table;
    }

    const Container* containerFor (const juce::File& file)
    {
        // This is the text after the first dot of the extension, lower-cased, so "mix.WAV" looks
        // up "wav"; a name with no extension finds no container.
        const auto extension = file.getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase();
        if (extension.isEmpty())
            return nullptr;
        for (const auto& c : containers())
            if (juce::StringArray::fromTokens (c.extensions, false).contains (extension))
                return &c;
        return nullptr;
    }

    /** A file that keeps nothing, for opening a writer to see whether it opens. */
    struct NullFile
    {
        sf_count_t position = 0, length = 0;

        static NullFile& of (void* data) { return *static_cast<NullFile*> (data); }
        static sf_count_t getLength (void* data) { return of (data).length; }
        static sf_count_t tell (void* data) { return of (data).position; }
        static sf_count_t read (void*, sf_count_t, void*) { return 0; }

        static sf_count_t seek (sf_count_t offset, int whence, void* data)
        {
            auto& f = of (data);
            // SEEK_SET counts from 0, SEEK_CUR from the current position, and anything else from
            // the length, as SEEK_END does.
            f.position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.position : f.length) + offset;
            return f.position;
        }

        static sf_count_t write (const void*, sf_count_t count, void* data)
        {
            auto& f = of (data);
            f.position += count;
            // Writes only move the position and grow the length, so a writer that seeks back to
            // patch its header still sees a file of the right size.
            f.length = std::max (f.length, f.position);
            return count;
        }
    };

    /** Whether libsndfile writes `format` at this rate and channel count: its format check
        passes some encodings its writers then refuse (MP3's in a WAV file), so a writer is
        really opened, on a file that keeps nothing. */
    bool holds (int format, int numChannels, int sampleRate, juce::String* reason = nullptr)
    {
        SF_INFO info {};
        info.format = format;
        info.channels = numChannels;
        info.samplerate = sampleRate;
        // A failed format check returns false without setting the reason.
        if (sf_format_check (&info) != SF_TRUE)
            return false;
        SF_VIRTUAL_IO io { NullFile::getLength, NullFile::seek, NullFile::read, NullFile::write, NullFile::tell };
        NullFile sink;
        SNDFILE* writer = sf_open_virtual (&io, SFM_WRITE, &info, &sink);
        if (writer == nullptr)
        {
            if (reason != nullptr)
                *reason = soundFileError (nullptr);
            return false;
        }
        // The sink is a local, so closing the writer is all the cleanup the probe needs.
        sf_close (writer);
        return true;
    }

    /** What to try, in order, when the input's encoding does not fit: whole numbers at least
        as deep as the input's, then deeper floating point, then whatever is left. */
    std::vector<int> fallbacks (SoundFileFormat input)
    {
        const int bits = input.wholeNumberBits();
        std::vector<int> order;
        if (bits > 0)
        {
            for (int e : { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32 })
                if (SoundFileFormat { e }.wholeNumberBits() >= bits)
                    order.push_back (e);
            // A 16-bit input gives 16, 24 and 32-bit, then float, double, and 24 and 16 again. A
            // 24-bit input ends with 16-bit as the last resort.
            order.insert (order.end(), { SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16 });
        }
        else
        {
            // Floating-point and lossy inputs try float first, then double, then whole numbers
            // from deepest to shallowest.
            order = { SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_32, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16 };
        }
        return order;
    }

    juce::String encodingName (int encoding)
    {
        SF_FORMAT_INFO info {};
        info.format = encoding;
        // libsndfile names the encoding when it knows it; otherwise the number is shown in hex.
        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
            return info.name;
        return "encoding 0x" + juce::String::toHexString (encoding);
    }
} // namespace

// The format word holds the container in its high bits and the encoding in its low bits, split
// apart by libsndfile's masks.
int SoundFileFormat::container() const noexcept { return format & SF_FORMAT_TYPEMASK; }
int SoundFileFormat::encoding() const noexcept { return format & SF_FORMAT_SUBMASK; }

int SoundFileFormat::wholeNumberBits() const noexcept
{
    // Only the PCM encodings count; float, double, lossy and companded encodings give 0.
    switch (encoding())
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32: return 32;
        default: return 0;
    }
}

bool SoundFileFormat::isFloatingPoint() const noexcept
{
    return encoding() == SF_FORMAT_FLOAT || encoding() == SF_FORMAT_DOUBLE;
}

bool SoundFileFormat::isLossy() const noexcept
{
    const int e = encoding();
    return e == SF_FORMAT_VORBIS || e == SF_FORMAT_OPUS || e == SF_FORMAT_MPEG_LAYER_I || e == SF_FORMAT_MPEG_LAYER_II
        || e == SF_FORMAT_MPEG_LAYER_III;
}

juce::String SoundFileFormat::describeEncoding() const
{
    // Signed and unsigned 8-bit both read "8-bit". Anything that is neither PCM nor float falls
    // through to libsndfile's own name, as u-law does.
    if (const int bits = wholeNumberBits(); bits > 0)
        return juce::String (bits) + "-bit";
    if (encoding() == SF_FORMAT_FLOAT)
        return "32-bit floating point";
    if (encoding() == SF_FORMAT_DOUBLE)
        return "64-bit floating point";
    return encodingName (encoding());
}

juce::String SoundFileFormat::describeContainer() const
{
    // Ogg holds Vorbis and Opus: the encoding tells which.
    for (const auto& c : containers())
        if ((c.format & SF_FORMAT_TYPEMASK) == container()
            && ((c.format & SF_FORMAT_SUBMASK) == 0 || (c.format & SF_FORMAT_SUBMASK) == encoding()))
            return c.name;
    // Containers outside the table are named by libsndfile when it knows them.
    SF_FORMAT_INFO info {};
    info.format = container();
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
        return info.name;
    return "this format";
}

bool isDithered (SoundFileFormat format, const EncodingSettings& settings) noexcept
{
    const int bits = format.wholeNumberBits();
    // Float and lossy outputs are never dithered, and neither are whole-number depths above
    // deepestDitheredBits.
    return settings.dither && bits > 0 && bits <= EncodingSettings::deepestDitheredBits;
}

bool SoundFileFormat::containerHoldsFloatingPoint() const
{
    SF_INFO info {};
    // The probe uses one channel at 48000 Hz, so the answer concerns the container alone, not the
    // render's own rate or channels.
    info.format = container() | SF_FORMAT_FLOAT;
    info.channels = 1;
    info.samplerate = 48000;
    return sf_format_check (&info) == SF_TRUE;
}

juce::String encodingNames()
{
    juce::StringArray names;
    for (const auto& e : namedEncodings())
        names.add (e.name);
    return names.joinIntoString (", ");
}

bool isEncodingName (const juce::String& name)
{
    for (const auto& e : namedEncodings())
        if (name.equalsIgnoreCase (e.name))
            return true;
    return false;
}

juce::String knownExtensions()
{
    juce::StringArray all;
    for (const auto& c : containers())
        for (const auto& extension : juce::StringArray::fromTokens (c.extensions, false))
            all.add ("." + extension);
    return all.joinIntoString (" ");
}

namespace
{
    // The largest file whose sizes fit the 32-bit fields of a WAV or AIFF header, less room for
    // the header and the metadata that go with the samples.
    constexpr juce::int64 largest32BitFile = ((juce::int64) 1 << 32) - ((juce::int64) 1 << 20);

    /** The bytes `length` samples of every channel take; compressed encodings are taken at
        one byte a sample, more than any of them needs. */
    juce::int64 sampleBytes (SoundFileFormat format, int numChannels, juce::int64 length)
    {
        // Compressed encodings start at one byte a sample; whole numbers take bits / 8, float 4
        // and double 8.
        int bytes = 1;
        if (const int bits = format.wholeNumberBits(); bits > 0)
            bytes = bits / 8;
        else if (format.isFloatingPoint())
            bytes = format.encoding() == SF_FORMAT_DOUBLE ? 8 : 4;
        const auto perFrame = (juce::int64) bytes * numChannels;
        // Stereo 24-bit takes 6 bytes a frame. A length large enough to overflow the product gives
        // the int64 maximum, which passes any limit.
        return length > std::numeric_limits<juce::int64>::max() / perFrame ? std::numeric_limits<juce::int64>::max() : length * perFrame;
    }

    /** A format whose header cannot describe a file this long: a WAV is written as RF64,
        which libsndfile turns back into a WAV when it fits after all; an AIFF is refused
        before any work, naming the formats that hold it. */
    SoundFileFormat fitLength (const juce::File& output, SoundFileFormat chosen, int numChannels, juce::int64 length,
                               juce::String& note, juce::String& error)
    {
        // The bound is 4 GiB less 1 MiB, so stereo 24-bit at 48 kHz fits up to 715,653,120 frames,
        // about 4 h 8 min.
        if (sampleBytes (chosen, numChannels, length) <= largest32BitFile)
            return chosen;
        if (chosen.container() == SF_FORMAT_WAV)
        {
            const juce::String longFile ("the output passes the 4 GiB a WAV file can hold, so it is written as RF64 (a WAV "
                                         "for long files, which readers that know only WAV cannot open)");
            // The RF64 warning is joined onto any note chooseEncoding already left, with a
            // semicolon between them.
            note = note.isEmpty() ? longFile : note + "; " + longFile;
            return { SF_FORMAT_RF64 | chosen.encoding(), true };
        }
        if (chosen.container() == SF_FORMAT_AIFF)
        {
            error = "cannot write " + quoted (output) + ": the output would pass the 4 GiB an AIFF file can hold; name it .w64, "
                  ".rf64 or .caf instead";
            return {};
        }
        // Every container other than WAV and AIFF comes back unchanged, whatever the length.
        return chosen;
    }

    /** The container OUT's extension names, with the input's encoding or the nearest it takes. */
    SoundFileFormat chooseEncoding (const juce::File& output, SoundFileFormat input, int numChannels, int sampleRate,
                                    const EncodingSettings& settings, juce::String& note, juce::String& error)
    {
        const auto* container = containerFor (output);
        // The extension alone picks the container; the input's container plays no part.
        if (container == nullptr)
        {
            error = "cannot write " + quoted (output) + ": its extension names no format this program writes (use one of "
                  + knownExtensions() + ")";
            return {};
        }

        const SoundFileFormat chosenContainer { container->format };
        const auto cannotHold = [&] (const juce::String& what)
        {
            error = "cannot write " + quoted (output) + ": " + container->name + " files cannot hold " + what;
            return SoundFileFormat {};
        };

        // The Ogg Vorbis, Ogg Opus and MP3 rows carry their encoding, so --encoding is refused and
        // only that one format is probed.
        if (chosenContainer.encoding() != 0) // a lossy container has one encoding
        {
            if (settings.encoding.isNotEmpty())
            {
                error = "cannot write " + quoted (output) + ": --encoding chooses the samples of uncompressed formats; "
                      + container->name + " files have an encoding of their own (--quality sets it)";
                return {};
            }
            if (juce::String reason; ! holds (container->format, numChannels, sampleRate, &reason))
            {
                // An empty reason means the format check itself refused, so the message names the
                // channels and rate instead.
                if (reason.isEmpty())
                    return cannotHold (juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");
                error = "cannot write " + quoted (output) + ": " + reason;
                return {};
            }
            return chosenContainer;
        }

        const auto firstHeld = [&] (const std::vector<int>& encodings)
        {
            for (int e : encodings)
                if (holds (container->format | e, numChannels, sampleRate))
                    return SoundFileFormat { container->format | e };
            return SoundFileFormat {};
        };

        juce::StringArray notes;
        SoundFileFormat chosen;
        if (settings.encoding.isNotEmpty())
        {
            for (const auto& named : namedEncodings())
                if (settings.encoding.equalsIgnoreCase (named.name))
                    chosen = firstHeld (named.encodings);
            // An --encoding name that is not in the table also ends here, since nothing was tried.
            if (chosen.format == 0)
                return cannotHold ("--encoding " + settings.encoding + " at " + juce::String (sampleRate) + " Hz");
        }
        else
        {
            // Signed and unsigned 8-bit are the same samples.
            chosen = firstHeld (input.wholeNumberBits() == 8 ? std::vector<int> { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8 }
                                                             : std::vector<int> { input.encoding() });
            // The fallback order applies only when the input's own encoding will not open in this
            // container, and a note then tells the user what was used.
            if (chosen.format == 0)
            {
                chosen = firstHeld (fallbacks (input));
                if (chosen.format == 0)
                    return cannotHold (juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");
                // A lossy input written to .wav lands here; float is tried first, so the note says
                // the samples were written as 32-bit floating point.
                notes.add (juce::String (container->name) + " cannot hold the input's " + input.describeEncoding()
                           + " samples; written as " + chosen.describeEncoding());
            }
        }

        // For uncompressed containers --quality is accepted but reported as having no effect,
        // since the lossy path has already returned.
        if (settings.quality.has_value())
            notes.add (juce::String ("--quality sets Ogg Vorbis, Opus and MP3 outputs; a ") + container->name
                       + " file is not compressed that way, so it changes nothing here");
        // An .aifc name with whole-number samples gets a warning that the file written is plain
        // AIFF.
        if (output.hasFileExtension ("aifc") && chosen.wholeNumberBits() > 0)
            notes.add ("libsndfile writes AIFF-C for floating-point, u-law and A-law samples only; this " + chosen.describeEncoding()
                       + " file is a plain AIFF (which AIFF-C readers open too)");
        // This replaces note with this call's warnings, which may be empty; fitLength may add to
        // it afterwards.
        note = notes.joinIntoString ("; ");
        return chosen;
    }
} // namespace

SoundFileFormat chooseOutputFormat (const juce::File& output, SoundFileFormat input, int numChannels, int sampleRate,
                                    juce::int64 lengthInSamples, const EncodingSettings& settings, juce::String& note,
                                    juce::String& error)
{
    const auto chosen = chooseEncoding (output, input, numChannels, sampleRate, settings, note, error);
    // A format of 0 carries chooseEncoding's error and is returned as it is, so the length is
    // checked only once a format has been chosen.
    if (chosen.format == 0)
        return chosen;
    return fitLength (output, chosen, numChannels, lengthInSamples, note, error);
}
} // namespace KLV::Render
