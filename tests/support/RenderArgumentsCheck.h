#pragma once

#include "CommandLine.h"
#include "RenderOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvelle::test
{
/** The pieces of `data` between zero bytes, each read as orvelle-render's main reads an
    argument; an empty list when main would refuse them. */
inline juce::StringArray argumentsFrom (const std::uint8_t* data, size_t size)
{
    std::vector<std::string> pieces (1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back().push_back ((char) data[i]);
    }

    std::vector<const char*> argv { "orvelle-render" };
    for (const auto& piece : pieces)
        argv.push_back (piece.c_str());
    return KLV::Render::readCommandLine ((int) argv.size(), argv.data()).arguments;
}

/** Parses `data` as a command line (arguments between zero bytes) and answers what is wrong,
    or nothing: a command line accepted without an error must hold only values a render can
    use. */
inline std::string checkRenderArguments (const std::uint8_t* data, size_t size)
{
    using KLV::Render::ProcessingSettings;
    const auto arguments = argumentsFrom (data, size);
    if (arguments.isEmpty())
        return {};
    const auto parsed = KLV::Render::parseOptions (arguments);
    if (parsed.error.isNotEmpty())
        return {};

    const auto& o = parsed.options;
    const auto knobOk = [] (const std::optional<double>& v) { return ! v || (*v >= 0.0 && *v <= 10.0); };
    if (! knobOk (o.controls.gain) || ! knobOk (o.controls.peakReduction))
        return "accepted a knob outside 0 to 10";
    if (o.processing.blockSize < ProcessingSettings::minimumBlockSize || o.processing.blockSize > ProcessingSettings::maximumBlockSize)
        return "accepted block size " + std::to_string (o.processing.blockSize);
    if (o.jobs < 0)
        return "accepted jobs " + std::to_string (o.jobs);
    if (o.help)
        return {};
    if (o.inputs.isEmpty())
        return "accepted no input";
    if (o.isBatch() ? o.output.isNotEmpty() : (o.inputs.size() != 1 || o.output.isEmpty()))
        return "accepted inputs and an output that do not fit together";
    if (o.controls.stateFile.isNotEmpty() && o.controls.program.isNotEmpty())
        return "accepted a state and a program";
    return {};
}
} // namespace orvelle::test
