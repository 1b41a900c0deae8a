#include "SoundFileFormat.h"

#include <sndfile.h>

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
        const auto extension = file.getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase();
        if (extension.isEmpty())
            return nullptr;
        for (const auto& c : containers())
            if (juce::StringArray::fromTokens (c.extensions, false).contains (extension))
                return &c;
        return nullptr;
    }

    bool holds (int format, int numChannels, int sampleRate)
    {
        SF_INFO info {};
        info.format = format;
        info.channels = numChannels;
        info.samplerate = sampleRate;
        return sf_format_check (&info) == SF_TRUE;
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
            order.insert (order.end(), { SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16 });
        }
        else
        {
            order = { SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_32, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16 };
        }
        return order;
    }

    juce::String encodingName (int encoding)
    {
        SF_FORMAT_INFO info {};
        info.format = encoding;
        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
            return info.name;
        return "encoding 0x" + juce::String::toHexString (encoding);
    }
} // namespace

int SoundFileFormat::container() const noexcept { return format & SF_FORMAT_TYPEMASK; }
int SoundFileFormat::encoding() const noexcept { return format & SF_FORMAT_SUBMASK; }

int SoundFileFormat::wholeNumberBits() const noexcept
{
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
    for (const auto& c : containers())
        if ((c.format & SF_FORMAT_TYPEMASK) == container())
            return c.name;
    SF_FORMAT_INFO info {};
    info.format = container();
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
        return info.name;
    return "this format";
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

SoundFileFormat chooseOutputFormat (const juce::File& output, SoundFileFormat input, int numChannels, int sampleRate,
                                    const EncodingSettings& settings, juce::String& note, juce::String& error)
{
    const auto quoted = "'" + output.getFullPathName() + "'";
    const auto* container = containerFor (output);
    if (container == nullptr)
    {
        error = "cannot write " + quoted + ": its extension names no format this program writes (use one of "
              + knownExtensions() + ")";
        return {};
    }

    const SoundFileFormat chosenContainer { container->format };
    const auto cannotHold = [&] (const juce::String& what)
    {
        error = "cannot write " + quoted + ": " + container->name + " files cannot hold " + what;
        return SoundFileFormat {};
    };

    if (chosenContainer.encoding() != 0) // a lossy container has one encoding
    {
        if (settings.encoding.isNotEmpty())
            return cannotHold (settings.encoding + " samples; its encoding is fixed");
        if (! holds (container->format, numChannels, sampleRate))
            return cannotHold (juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");
        return chosenContainer;
    }

    if (settings.encoding.isNotEmpty())
    {
        for (const auto& named : namedEncodings())
            if (settings.encoding.equalsIgnoreCase (named.name))
                for (int e : named.encodings)
                    if (holds (container->format | e, numChannels, sampleRate))
                        return { container->format | e };
        return cannotHold ("--encoding " + settings.encoding + " at " + juce::String (sampleRate) + " Hz");
    }

    std::vector<int> candidates { input.encoding() };
    if (input.wholeNumberBits() == 8) // signed and unsigned 8-bit are the same samples
        candidates = { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8 };
    for (int e : candidates)
        if (holds (container->format | e, numChannels, sampleRate))
            return { container->format | e };

    for (int e : fallbacks (input))
        if (holds (container->format | e, numChannels, sampleRate))
        {
            const SoundFileFormat chosen { container->format | e };
            note = juce::String (container->name) + " cannot hold the input's " + input.describeEncoding() + " samples; written as "
                 + chosen.describeEncoding();
            return chosen;
        }
    return cannotHold (juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");
}
} // namespace KLV::Render
