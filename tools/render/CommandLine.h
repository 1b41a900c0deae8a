#pragma once

#include <juce_core/juce_core.h>

namespace KLV::Render
{
/** The program's arguments as text, or the reason they cannot be. */
struct CommandLine
{
    juce::StringArray arguments;
    juce::String error;
};

/** The arguments after the program name (`argv[1]` on). An argument that is not UTF-8 (a
    file name in another encoding, say) cannot be held as the framework's text, whose
    conversion would write past its own buffer, so it is an error that names the argument. */
CommandLine readCommandLine (int argc, const char* const* argv);
} // namespace KLV::Render
