#pragma once

#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <sstream>
#include <string>

namespace orvelle::test
{
/** Writes `data` into `folder` as the audio file orvelle-render reads (named as an AIFF file
    when it starts with 'F', as AIFF's "FORM" does, else as a WAV file), renders it to a
    floating-point WAV file and answers what is wrong, or nothing: the command must end done or
    with a file failure, and a finished render must be readable, no longer than the input can
    hold (one sample frame per byte at most) and finite. */
inline std::string checkRenderInput (const juce::File& folder, const std::uint8_t* data, size_t size)
{
    const auto input = folder.getChildFile (size > 0 && data[0] == 'F' ? "in.aif" : "in.wav");
    const auto output = folder.getChildFile ("out.wav");
    output.deleteFile();
    if (! input.replaceWithData (data, size))
        return "cannot write " + input.getFullPathName().toStdString();

    std::ostringstream out, err;
    KLV::Render::Console console { out, err, false };
    const int status = KLV::Render::runRenderCommand ({ "--quiet", "--float", "--jobs", "1",
                                                        input.getFullPathName(), output.getFullPathName() }, console);
    input.deleteFile();
    if (status == KLV::Render::exitFileFailed)
        return {};
    if (status != KLV::Render::exitDone)
        return "exit status " + std::to_string (status) + ": " + err.str();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    if (reader == nullptr)
        return "the output cannot be read";
    if (reader->lengthInSamples > (juce::int64) size)
        return std::to_string (reader->lengthInSamples) + " samples rendered from a file of " + std::to_string (size) + " bytes";

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return "a sample that is not finite";
    return {};
}
} // namespace orvelle::test
