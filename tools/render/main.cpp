// orvelle-render: audio files through the Orvelle processor, offline, as fast as the machine
// allows. Everything it does is in RenderCommand; this only connects it to the terminal.
#include "CommandLine.h"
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

    const auto line = KLV::Render::readCommandLine (argc, argv);
    if (line.error.isNotEmpty())
    {
        std::cerr << "orvelle-render: " << line.error << "\n";
        return KLV::Render::exitUsage;
    }

    KLV::Render::interruptOnSignals();
    KLV::Render::Console console { std::cout, std::cerr, isatty (STDERR_FILENO) != 0 };
    const int status = KLV::Render::runRenderCommand (line.arguments, console);

    // Everything is cleaned up; a shell must still see the signal that stopped the run.
    if (const int signalNumber = KLV::Render::interruptionSignal(); signalNumber != 0)
    {
        std::cout.flush();
        std::cerr.flush();
        KLV::Render::endBySignal (signalNumber);
    }
    return status;
}
