/*
 * Spreads render requests over worker threads. Each thread claims the next unrendered index from a
 * shared atomic counter, so every request is rendered once and its outcome lands in its own slot.
 * Workers add to a shared count of samples done. The calling thread wakes every 100 ms to pass
 * that count to onProgress until the last worker has signed off under the mutex, and then joins
 * the threads.
 */
#include "BatchRunner.h"

#include "Interruption.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace KLV::Render
{
std::vector<RenderOutcome> renderAll (std::vector<RenderRequest>& requests, int jobs,
                                      const std::function<void (juce::int64)>& onProgress)
{
    std::vector<RenderOutcome> outcomes (requests.size());
    std::atomic<size_t> nextRequest { 0 };
    std::atomic<juce::int64> samplesDone { 0 };
    std::mutex mutex;
    std::condition_variable finished;
    // The thread count is jobs clamped to between 1 and the number of requests, with at least 1
    // for an empty list. For example, 3 requests with jobs 8 start 3 threads.
    size_t workersLeft = (size_t) juce::jlimit (1, juce::jmax (1, (int) requests.size()), jobs);

    auto work = [&] {
        for (auto i = nextRequest.fetch_add (1); i < requests.size(); i = nextRequest.fetch_add (1))
        {
            // Once interrupted, no further render starts: it would only make files to throw
            // away, and a second Ctrl-C could end the program between making one and removing it.
            if (interruptionSignal() != 0)
                outcomes[i].error = "interrupted";
            else
                outcomes[i] = renderFile (requests[i], samplesDone);
            requests[i].checkedInput.reset();
        }

        const std::lock_guard<std::mutex> lock (mutex);
        --workersLeft;
        finished.notify_all();
    };

    std::vector<std::thread> workers;
    for (size_t w = workersLeft; w > 0; --w)
        workers.emplace_back (work);

    {
        std::unique_lock<std::mutex> lock (mutex);
        // wait_for with a predicate returns false on timeout, so each pass of the loop is one
        // progress report; the lock is released while onProgress runs so that workers can sign off
        // meanwhile.
        while (! finished.wait_for (lock, std::chrono::milliseconds (100), [&] { return workersLeft == 0; }))
        {
            lock.unlock();
            onProgress (samplesDone.load());
            lock.lock();
        }
    }

    for (auto& worker : workers)
        worker.join();
    return outcomes;
}
} // namespace KLV::Render
