// The standalone application's entry point. It answers --help and --version on the terminal
// with or without a display, and says why it stops when there is no display to open its window
// on, where the framework's application would wait without a word.
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Made by the framework's standalone wrapper: the application that opens the plug-in's window.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
const char* const usageText =
    "Usage: Orvelle [--help | --version]\n"
    "\n"
    "Runs the Orvelle leveling amplifier, a program-dependent compressor and limiter, on the\n"
    "sound card's input and output, with the same panel as the plug-ins. Its audio settings\n"
    "(device, sample rate, buffer size) are under the Options button. It needs a graphical\n"
    "display. The plug-ins are in /usr/lib/vst3 and /usr/lib/lv2; orvelle-render runs audio\n"
    "files through the same processor from the command line.\n"
    "\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n";

bool isOption (const char* argument, const char* option)
{
    return std::strcmp (argument, option) == 0;
}

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && display[0] != 0;
}
} // namespace

int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (isOption (argv[i], "--help") || isOption (argv[i], "-h"))
        {
            std::fputs (usageText, stdout);
            return 0;
        }
        if (isOption (argv[i], "--version"))
        {
            std::printf ("Orvelle %s\n", ORVELLE_VERSION);
            return 0;
        }
    }

    if (! hasDisplay())
    {
        std::fputs ("Orvelle: no display to open the window on (DISPLAY is not set); start it in a graphical "
                    "session (Orvelle --help says more)\n",
                    stderr);
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
