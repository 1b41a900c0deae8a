#include "ProductInfo.h"

#include "ProductBuild.h"

namespace KLV
{
juce::String ProductInfo::makerName() { return JucePlugin_Manufacturer; }
juce::String ProductInfo::productName() { return JucePlugin_Name; }
juce::String ProductInfo::version() { return JucePlugin_VersionString; }
juce::String ProductInfo::buildNumber() { return productBuildNumber; }
juce::String ProductInfo::website() { return JucePlugin_ManufacturerWebsite; }
} // namespace KLV
