#pragma once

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
    the spot with temporary files left behind. */
void interruptOnSignals();
} // namespace KLV::Render
