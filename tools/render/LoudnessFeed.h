#pragma once

#include "LoudnessMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace KLV::Render
{
/** Hands a render's input and output to their loudness meters, either at once or, when a
    core is to spare, to a thread of its own in chunks of a second, so that measuring costs
    the render no time. The meters see the same samples either way and give the same figures. */
class LoudnessFeed
{
public:
    LoudnessFeed (LoudnessMeter& input, LoudnessMeter& output, int numChannels, double sampleRate, bool onOwnThread);
    ~LoudnessFeed();

    void addInput (const float* const* channels, int start, int count) { add (inputSide, channels, start, count); }
    void addOutput (const float* const* channels, int start, int count) { add (outputSide, channels, start, count); }

    /** Returns once the meters have measured everything added. */
    void finish();

private:
    struct Chunk
    {
        LoudnessMeter* meter = nullptr;
        juce::AudioBuffer<float> samples;
        int count = 0;
    };
    struct Side
    {
        LoudnessMeter& meter;
        Chunk filling;
    };

    void add (Side& side, const float* const* channels, int start, int count);
    void send (Side& side);
    void measure();

    static constexpr size_t mostChunksWaiting = 8;

    Side inputSide, outputSide;
    const int numChannels, chunkLength;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk> waiting;
    bool finishing = false;
    std::thread worker;
};
} // namespace KLV::Render
