#include "ProductInfo.h"

// The product's build hands these in as compile definitions: the plug-in's own name, maker,
// version and web site, and the build number it states beside the version.
#ifndef KLV_PRODUCT_BUILD_NUMBER
 #error "The product's build must define KLV_PRODUCT_BUILD_NUMBER"
#endif

namespace KLV
{
juce::String ProductInfo::makerName() { return JucePlugin_Manufacturer; }
juce::String ProductInfo::productName() { return JucePlugin_Name; }
juce::String ProductInfo::version() { return JucePlugin_VersionString; }
juce::String ProductInfo::buildNumber() { return KLV_PRODUCT_BUILD_NUMBER; }
juce::String ProductInfo::website() { return JucePlugin_ManufacturerWebsite; }
juce::String ProductInfo::versionLine() { return "VERSION " + version() + " BUILD " + buildNumber(); }
} // namespace KLV
