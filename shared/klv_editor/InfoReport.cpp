/*
 * Assembles the support report as one string of labelled lines. It joins product details, the
 * wrapper type, system and host descriptions, and the processor's last prepared channel counts,
 * block size and sample rate, each read from its atomic when called.
 */
#include "InfoReport.h"

#include "BaseProcessor.h"
#include "ProductInfo.h"

namespace KLV
{
juce::String InfoReport::build (const BaseProcessor& processor)
{
    // The sample rate is reported in whole hertz, truncated.
    const auto sampleRate = static_cast<juce::int64> (processor.preparedSampleRate.load());

    // Two inputs and two outputs read "Channel Config: 2-2", and a rate of 44100.0 reads "44100
    // Hz".
    return "Plugin: " + ProductInfo::productName()
         + "\nVersion: " + ProductInfo::version()
         + " BUILD " + ProductInfo::buildNumber()
         + "\nFormat: " + juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType)
         + "\n\nOS: " + juce::SystemStats::getOperatingSystemName()
         + " (" + juce::SystemStats::getCpuModel()
         + " " + juce::SystemStats::getCpuVendor() + ")"
         + "\n\nHost: " + juce::PluginHostType().getHostDescription()
         + "\n\nChannel Config: " + juce::String (processor.preparedNumInputs.load())
         + "-" + juce::String (processor.preparedNumOutputs.load())
         + "\nBlocksize: " + juce::String (processor.preparedBlockSize.load()) + " Samples"
         + "\nSamplerate: " + juce::String (sampleRate) + " Hz";
}
} // namespace KLV
