#pragma once

#include "OrvelleProcessor.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvelle::test
{
/** Loads `data` as a saved state on top of `before` and answers what is wrong afterwards, or
    nothing: every parameter must hold a normalised value, and whatever was loaded must save and
    restore to itself. Used by the state fuzzer and by the regression test of its findings. */
inline std::string checkStateLoad (KLV::OrvelleProcessor& processor, const juce::MemoryBlock& before,
                                   const void* data, size_t size)
{
    const auto values = [&processor]
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    };

    processor.setStateInformation (before.getData(), (int) before.getSize());
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    const auto loaded = values();

    for (size_t i = 0; i < loaded.size(); ++i)
        if (! (loaded[i] >= 0.0f && loaded[i] <= 1.0f))
            return "parameter " + std::to_string (i) + " holds " + std::to_string (loaded[i]);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (before.getData(), (int) before.getSize());
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = values();

    for (size_t i = 0; i < loaded.size(); ++i)
        if (std::abs (restored[i] - loaded[i]) > 1.0e-6f)
            return "parameter " + std::to_string (i) + " restored as " + std::to_string (restored[i])
                 + " after saving " + std::to_string (loaded[i]);

    return {};
}
} // namespace orvelle::test
