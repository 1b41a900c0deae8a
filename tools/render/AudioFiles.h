#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace KLV::Render
{
/** The file formats a render reads and writes: WAV and AIFF, and FLAC when the framework
    is built with its FLAC codec. One per render, so renders running side by side share
    nothing. */
class AudioFileFormats
{
public:
    AudioFileFormats();

    /** A reader for a mono or stereo audio file, or null with the reason in `error`. Its
        length is what the file holds at most; when the header claimed more, `note` says so. */
    std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file, juce::String& error,
                                                        juce::String* note = nullptr);

    /** The format that a file name's extension asks for, or null. */
    juce::AudioFormat* formatFor (const juce::File& file) const;

    /** The formats by name and by extension, for messages. */
    static juce::String formatNames();
    static juce::String knownExtensions();

private:
    juce::AudioFormatManager manager;
};

/** How the output file stores its samples. */
struct OutputEncoding
{
    juce::AudioFormat* format = nullptr;
    int bitsPerSample = 0;
    bool floatingPoint = false; // 32 bits in WAV
    juce::String note;          // set when the input's depth could not be kept
};

/** Keeps the input's bit depth where the output's format can hold it, else takes the
    nearest depth it can; 32 bits in WAV are floating point. */
OutputEncoding chooseEncoding (const AudioFileFormats& formats, const juce::File& output,
                               const juce::AudioFormatReader& input, bool floatRequested, juce::String& error);

/** A writer on `destination` (normally a temporary file), or null with the reason. */
std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputEncoding& encoding, const juce::File& destination,
                                                       double sampleRate, int numChannels, juce::String& error);
} // namespace KLV::Render
