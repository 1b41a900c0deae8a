#include "Interruption.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <pthread.h>
#include <unistd.h>

namespace KLV::Render
{
namespace
{
    std::atomic<int> requested { 0 };
    std::atomic<int> holding { 0 }; // SignalsHeld alive
    std::atomic<int> heldSignal { 0 }; // a second signal that came while they were
    static_assert (std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

    /** One temporary file's name: free, being written, or listed. */
    struct ListedName
    {
        enum State { unused, beingWritten, listed };
        std::atomic<int> state { unused };
        char path[PATH_MAX] {};
    };

    // Enough for every output of a batch of several hundred files; the memory of entries never
    // used is never touched.
    std::array<ListedName, 1024> temporaries;

    /** Async-signal-safe: only unlink(2) on names completely listed. */
    void removeListedTemporaries() noexcept
    {
        for (auto& t : temporaries)
            if (t.state.load (std::memory_order_acquire) == ListedName::listed)
                ::unlink (t.path);
    }

    /** Async-signal-safe: the signal again, with its default action and not blocked (a
        handler runs with its own signal blocked). */
    void raiseWithDefaultAction (int signalNumber) noexcept
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
        sigset_t only;
        sigemptyset (&only);
        sigaddset (&only, signalNumber);
        ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
        ::raise (signalNumber);
    }

    void onSignal (int signalNumber)
    {
        if (requested.load (std::memory_order_relaxed) == 0)
        {
            requestInterruption (signalNumber);
            return;
        }
        if (holding.load() > 0)
        {
            heldSignal.store (signalNumber);
            return;
        }
        // Asked twice: the user will not wait for the renders to notice.
        removeListedTemporaries();
        raiseWithDefaultAction (signalNumber);
        ::_exit (128 + signalNumber); // only reached if the signal could not end the program
    }
} // namespace

void requestInterruption (int signalNumber) noexcept { requested.store (signalNumber, std::memory_order_relaxed); }
int interruptionSignal() noexcept { return requested.load (std::memory_order_relaxed); }
void clearInterruption() noexcept { requested.store (0, std::memory_order_relaxed); }

void interruptOnSignals()
{
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction current {};
        if (::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }
}

void endBySignal (int signalNumber)
{
    raiseWithDefaultAction (signalNumber);
    std::_Exit (128 + signalNumber);
}

SignalsHeld::SignalsHeld()
{
    ++holding;
    // This thread takes none while it moves the files; other threads that do only note them.
    sigset_t stopping;
    sigemptyset (&stopping);
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP })
        sigaddset (&stopping, signalNumber);
    ::pthread_sigmask (SIG_BLOCK, &stopping, &previousMask);
}

SignalsHeld::~SignalsHeld()
{
    if (--holding == 0)
        if (const int signalNumber = heldSignal.exchange (0); signalNumber != 0)
            onSignal (signalNumber);
    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr); // one that waited here is delivered now
}

int listTemporary (const char* path) noexcept
{
    if (std::strlen (path) >= PATH_MAX)
        return -1;
    for (size_t i = 0; i < temporaries.size(); ++i)
    {
        int expected = ListedName::unused;
        if (temporaries[i].state.compare_exchange_strong (expected, ListedName::beingWritten, std::memory_order_acquire))
        {
            std::strcpy (temporaries[i].path, path);
            temporaries[i].state.store (ListedName::listed, std::memory_order_release);
            return (int) i;
        }
    }
    return -1;
}

void unlistTemporary (int entry) noexcept
{
    if (entry >= 0 && entry < (int) temporaries.size())
        temporaries[(size_t) entry].state.store (ListedName::unused, std::memory_order_release);
}
} // namespace KLV::Render
