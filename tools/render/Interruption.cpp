#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace KLV::Render
{
namespace
{
    std::atomic<int> requested { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

    void onSignal (int signalNumber) { requestInterruption (signalNumber); }
} // namespace

void requestInterruption (int signalNumber) noexcept { requested.store (signalNumber, std::memory_order_relaxed); }
int interruptionSignal() noexcept { return requested.load (std::memory_order_relaxed); }
void clearInterruption() noexcept { requested.store (0, std::memory_order_relaxed); }

void interruptOnSignals()
{
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        std::signal (signalNumber, onSignal);
}
} // namespace KLV::Render
