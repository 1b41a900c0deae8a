#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace KLV
{
class BaseProcessor;

/** The text a user sends with a support request: the plug-in, its version and format, the
    operating system and processor, the host, and the set-up the host last prepared. */
struct InfoReport
{
    static juce::String build (const BaseProcessor& processor);
};
} // namespace KLV
