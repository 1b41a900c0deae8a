// orvelle-render: audio files through the Orvelle processor, offline, as fast as the machine
// allows. Everything it does is in RenderCommand; this only connects it to the terminal.
#include "Interruption.h"
#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The processor's parameter state expects the framework's message system to exist, as it
    // does in a host; nothing here runs its loop.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    KLV::Render::interruptOnSignals();
    KLV::Render::Console console { std::cout, std::cerr, isatty (STDERR_FILENO) != 0 };
    return KLV::Render::runRenderCommand (arguments, console);
}
