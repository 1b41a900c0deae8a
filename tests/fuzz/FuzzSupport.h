#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/** libFuzzer's entry point, which each target defines. */
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace orvelle::fuzz
{
/** Ends the run as a crash would when a check found something, so libFuzzer keeps the input. */
inline void failOn (const std::string& problem, const char* target)
{
    if (problem.empty())
        return;
    std::fprintf (stderr, "%s fuzzer: %s\n", target, problem.c_str());
    std::abort();
}

/** The target's fixture, made at the first input and never destroyed: libFuzzer ends the
    process itself. */
template <typename Fixture>
Fixture& fixture()
{
    static auto* instance = new Fixture();
    return *instance;
}

/** A home folder of this process's own, made before the framework starts, so the per-user
    files a target reads and writes never touch the user's. */
struct PrivateHome
{
    PrivateHome()
    {
        char pattern[] = "/tmp/orvelle-fuzz-XXXXXX";
        if (mkdtemp (pattern) == nullptr)
            std::abort();
        folder = pattern;
        setenv ("HOME", pattern, 1);
        setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    }

    std::string folder;
};
} // namespace orvelle::fuzz
