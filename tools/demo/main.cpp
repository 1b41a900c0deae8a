// Writes the demo material that `make run` renders: speech.wav and drums.wav, stereo,
// 48 kHz, 24-bit, in the folder given.
#include "DemoPhrase.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double seconds = 8.0;
constexpr int bitsPerSample = 24;

// Writes into a hidden temporary file beside the target and moves it over the target only when
// every step has succeeded, so a failed write leaves any earlier file untouched.
bool writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope destroys the writer, and with it the stream it took over, so the data is
        // flushed and closed before the temporary replaces the target.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (stream->failedToOpen())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        // Once the writer exists it owns the stream, and releasing it here keeps the unique_ptr
        // from deleting it a second time.
        stream.release();
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: orvelle-demo-phrase FOLDER\n";
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "orvelle-demo-phrase: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // The && stops at the first failure, so drums.wav is not attempted when speech.wav could not
    // be written.
    const bool written = writeWav (folder.getChildFile ("speech.wav"), KLV::Demo::speechPhrase (sampleRate, seconds))
                      && writeWav (folder.getChildFile ("drums.wav"), KLV::Demo::drumLoop (sampleRate, seconds));
    if (! written)
    {
        std::cerr << "orvelle-demo-phrase: cannot write into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
