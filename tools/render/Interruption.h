#pragma once

#include <csignal>

namespace KLV::Render
{
/** A request to stop every render at once (Ctrl-C, or the system ending the program). Renders
    see it at their next block and fail, so every output waiting under its temporary name is
    removed and no target changes. Safe to call from a signal handler. */
void requestInterruption (int signalNumber) noexcept;

/** The signal that asked to stop, or 0 while nothing has. */
int interruptionSignal() noexcept;

/** Forgets an earlier request (for the next command run in the same process). */
void clearInterruption() noexcept;

/** Makes SIGINT, SIGTERM and SIGHUP request an interruption instead of ending the program on
    the spot with temporary files left behind. A signal ignored when the program starts (as
    `nohup` ignores SIGHUP) stays ignored. A second signal does not wait for the renders: it
    removes the temporary files it knows of and ends the program by that signal at once. */
void interruptOnSignals();

/** Ends the program by `signalNumber` with the signal's default action, as a program without
    a handler would have ended, so that a shell sees it was interrupted (and a loop running
    it stops). Call after cleaning up. */
[[noreturn]] void endBySignal (int signalNumber);

/** While it lives, a second signal waits: files being moved into place together are all moved
    (or all put back) before the program ends by it. The first only asks to stop, as always. */
class SignalsHeld
{
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld (const SignalsHeld&) = delete;
    SignalsHeld& operator= (const SignalsHeld&) = delete;

private:
    sigset_t previousMask;
};

/** Files that exist only while a render runs, listed where a signal handler can reach them
    without allocating or locking. `listTemporary` returns the entry to pass to
    `unlistTemporary` once the file is gone or in place, or -1 when the list is full (the file
    is then only removed by the normal path). */
int listTemporary (const char* path) noexcept;
void unlistTemporary (int entry) noexcept;
} // namespace KLV::Render
