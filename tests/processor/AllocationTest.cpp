#include "OrvelleProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation in the process goes through these; those made on a thread that is being
// watched (the test's stand-in for the audio thread) are counted. Other threads of the
// framework, such as its timer thread, may allocate at any time and are not ours to count.
namespace
{
std::atomic<long> allocations { 0 };
thread_local bool watched = false;

[[maybe_unused]] void* countedAllocation (std::size_t size) noexcept
{
    if (watched)
        allocations.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

[[maybe_unused]] void* countedAllocationOrThrow (std::size_t size)
{
    if (void* p = countedAllocation (size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// ThreadSanitizer's runtime defines these itself; under it the count is not taken.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define ORVELLE_COUNTS_ALLOCATIONS 0
 #endif
#endif
#ifndef ORVELLE_COUNTS_ALLOCATIONS
 #define ORVELLE_COUNTS_ALLOCATIONS 1
#endif

#if ORVELLE_COUNTS_ALLOCATIONS
// Every form that frees with the plain delete is replaced, the non-throwing ones too (the
// standard library's temporary buffers use them), so nothing allocated one way is freed another.

void* operator new (std::size_t size) { return countedAllocationOrThrow (size); }
void* operator new[] (std::size_t size) { return countedAllocationOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
// Code built with sized deallocation (the test framework's, say) calls these even where this
// file's compiler does not declare them.
#if ! __cpp_sized_deallocation
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace
{
template <typename Sample>
long allocationsWhileProcessing (KLV::OrvelleProcessor& processor, int blockSize, bool bypassed)
{
    juce::AudioBuffer<Sample> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, (Sample) (0.5 * std::sin (0.05 * i)));

    // Parameter moves make the pass talk to the engine inside the measured calls.
    processor.setParameterValue (KLV::OrvelleProcessor::gain, 0.8f);
    processor.setParameterValue (KLV::OrvelleProcessor::mode, 1.0f);

    const long before = allocations.load();
    watched = true;
    for (int round = 0; round < 3; ++round)
    {
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }
    watched = false;
    return allocations.load() - before;
}
} // namespace

TEST (Allocation, ProcessingAndBypassAllocateNothing)
{
    if (! ORVELLE_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "ThreadSanitizer owns operator new";

    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 7, 512, 4096 })
        {
            KLV::OrvelleProcessor processor;
            processor.prepareToPlay (rate, blockSize);
            for (bool bypassed : { false, true })
            {
                EXPECT_EQ (allocationsWhileProcessing<float> (processor, blockSize, bypassed), 0)
                    << rate << " Hz, block " << blockSize << (bypassed ? ", bypassed" : "") << ", float";
                EXPECT_EQ (allocationsWhileProcessing<double> (processor, blockSize, bypassed), 0)
                    << rate << " Hz, block " << blockSize << (bypassed ? ", bypassed" : "") << ", double";
            }
        }
    }

    // The counter sees allocations at all.
    const long before = allocations.load();
    watched = true;
    const auto probe = juce::String::repeatedString ("allocated", 100);
    watched = false;
    EXPECT_GE (allocations.load() - before, 1) << probe.length();
}

// The first block after a restore starts the engine at the restored settings, and in a VST3
// instance the first block loads the program the host set before it: both on the audio thread.
TEST (Allocation, TheFirstBlockAfterARestoreOrAHeldProgramAllocatesNothing)
{
    if (! ORVELLE_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "ThreadSanitizer owns operator new";

    juce::MemoryBlock saved;
    {
        KLV::OrvelleProcessor source;
        source.setCurrentProgram (6);
        source.getStateInformation (saved);
    }
    for (const bool held : { false, true })
    {
        if (held)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        KLV::OrvelleProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (48000.0, 512);
        if (held)
            processor.setCurrentProgram (6);
        else
            processor.setStateInformation (saved.getData(), (int) saved.getSize());

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        const long before = allocations.load();
        watched = true;
        processor.processBlock (buffer, midi);
        watched = false;
        EXPECT_EQ (allocations.load() - before, 0) << (held ? "held program" : "restore");
        EXPECT_EQ (processor.parameterState.getRawParameterValue ("Gain")->load(), processor.getPreset (6).values[1]) << held;
    }
}
