#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <ostream>

namespace KLV::Render
{
/** Where the command prints: the summary to `out`, errors and progress to `err`. */
struct Console
{
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
};

enum ExitStatus
{
    exitDone = 0,
    exitFileFailed = 1,
    exitUsage = 2,
    exitInterrupted = 128 // plus the signal's number, as shells report a program a signal ended
};

/** The whole of orvelle-render, from its arguments (without the program name) to its exit
    status. Either every output is written and in place, or none is changed. */
int runRenderCommand (const juce::StringArray& arguments, Console& console);

/** For tests: what to do once every input is checked, before any is rendered (replace an
    input, say); nothing when unset. */
void setBetweenCheckAndRender (std::function<void()> action);
} // namespace KLV::Render
