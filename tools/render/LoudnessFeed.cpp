/*
 * Feeds two loudness meters either directly on the caller's thread or through a bounded queue
 * drained by one worker thread. add copies samples into one chunk per side and send queues a full
 * chunk. measure pops chunks in order and feeds the meter each one names. finish flushes partial
 * chunks, sets finishing and joins; the worker returns only once the queue is empty, so no queued
 * chunk is lost.
 */
#include "LoudnessFeed.h"

namespace KLV::Render
{
LoudnessFeed::LoudnessFeed (LoudnessMeter& input, LoudnessMeter& output, int channels, double sampleRate, bool onOwnThread)
    : inputSide { input, {} }, outputSide { output, {} }, numChannels (channels),
      chunkLength (juce::jmax (1, (int) sampleRate))
{
    if (onOwnThread)
        worker = std::thread ([this] { measure(); });
}

LoudnessFeed::~LoudnessFeed()
{
    finish();
}

void LoudnessFeed::add (Side& side, const float* const* channels, int start, int count)
{
    if (! worker.joinable())
    {
        side.meter.add (channels, numChannels, start, count);
        return;
    }

    while (count > 0)
    {
        auto& chunk = side.filling;
        if (chunk.samples.getNumSamples() == 0)
        {
            chunk.meter = &side.meter;
            chunk.samples.setSize (numChannels, chunkLength);
            chunk.count = 0;
        }
        const int n = juce::jmin (count, chunkLength - chunk.count);
        for (int c = 0; c < numChannels; ++c)
            chunk.samples.copyFrom (c, chunk.count, channels[c] + start, n);
        chunk.count += n;
        start += n;
        count -= n;
        if (chunk.count == chunkLength)
            send (side);
    }
}

void LoudnessFeed::send (Side& side)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Blocks the render while eight chunks wait, bounding the memory the queue holds.
    changed.wait (lock, [this] { return waiting.size() < mostChunksWaiting; });
    waiting.push_back (std::move (side.filling));
    // The moved-from chunk is reset to empty, so the next add sizes a fresh buffer.
    side.filling = {};
    changed.notify_all();
}

void LoudnessFeed::measure()
{
    for (;;)
    {
        Chunk chunk;
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return finishing || ! waiting.empty(); });
            // Empty here only when finishing is set, after everything queued has been measured.
            if (waiting.empty())
                return;
            chunk = std::move (waiting.front());
            waiting.pop_front();
            changed.notify_all();
        }
        chunk.meter->add (chunk.samples.getArrayOfReadPointers(), numChannels, 0, chunk.count);
    }
}

void LoudnessFeed::finish()
{
    if (! worker.joinable())
        return;
    for (auto* side : { &inputSide, &outputSide })
        if (side->filling.count > 0)
            send (*side);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finishing = true;
    }
    changed.notify_all();
    worker.join();
}
} // namespace KLV::Render
