#pragma once

#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <sstream>
#include <string>

namespace orvelle::test
{
/** How many sample frames libsndfile decodes from `data`, read from memory to the end or the
    first failure: a render must give exactly these, none made up. */
inline juce::int64 decodableFrames (const std::uint8_t* data, size_t size)
{
    struct Memory
    {
        const std::uint8_t* data;
        sf_count_t size, position = 0;
    } memory { data, (sf_count_t) size };

    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* m) { return static_cast<Memory*> (m)->size; };
    io.seek = [] (sf_count_t offset, int whence, void* m) {
        auto& mem = *static_cast<Memory*> (m);
        const sf_count_t base = whence == SEEK_CUR ? mem.position : whence == SEEK_END ? mem.size : 0;
        mem.position = std::clamp (base + offset, (sf_count_t) 0, mem.size);
        return mem.position;
    };
    io.read = [] (void* into, sf_count_t count, void* m) {
        auto& mem = *static_cast<Memory*> (m);
        const auto n = std::min (count, mem.size - mem.position);
        std::memcpy (into, mem.data + mem.position, (size_t) n);
        mem.position += n;
        return n;
    };
    io.write = [] (const void*, sf_count_t, void*) { return (sf_count_t) 0; };
    io.tell = [] (void* m) { return static_cast<Memory*> (m)->position; };

    SF_INFO info {};
    SNDFILE* file = sf_open_virtual (&io, SFM_READ, &info, &memory);
    if (file == nullptr)
        return -1;
    std::vector<double> block ((size_t) (4096 * std::max (1, info.channels)));
    juce::int64 frames = 0;
    for (sf_count_t got; (got = sf_readf_double (file, block.data(), 4096)) > 0;)
        frames += got;
    sf_close (file);
    return frames;
}

/** Writes `data` into `folder` as the audio file orvelle-render reads (named as an AIFF file
    when it starts with 'F', as AIFF's "FORM" does, else as a WAV file), renders it to a
    floating-point WAV file and answers what is wrong, or nothing: the command must end done or
    with a file failure, and a finished render must be readable, no longer than the input can
    hold (exactly the frames libsndfile decodes from it, none made up) and finite. */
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
    if (const auto held = decodableFrames (data, size); reader->lengthInSamples != held)
        return std::to_string (reader->lengthInSamples) + " samples rendered from a file that holds " + std::to_string (held);

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return "a sample that is not finite";
    return {};
}
} // namespace orvelle::test
