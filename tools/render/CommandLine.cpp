/*
 * Converts each argument after the program name into framework text after checking that it is
 * strict UTF-8. The first bad argument empties the list and sets an error giving its 1-based
 * position. An argument too long for an int length is refused the same way.
 */
#include "CommandLine.h"

#include "Utf8.h"

#include <cstring>
#include <limits>

namespace KLV::Render
{
CommandLine readCommandLine (int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i)
    {
        const auto length = std::strlen (argv[i]);
        if (length > (size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (argv[i], (int) length))
        {
            line.error = "argument " + juce::String (i) + " is not UTF-8 text; rename the file or run in a UTF-8 locale";
            line.arguments.clear();
            return line;
        }
        line.arguments.add (juce::String::fromUTF8 (argv[i], (int) length));
    }
    return line;
}
} // namespace KLV::Render
