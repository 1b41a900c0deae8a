#pragma once

#include <juce_core/juce_core.h>

namespace KLV
{
/** The facts a product states about itself: the maker, the product name, its version and
    build, and the maker's web site. They come from the product's build settings and its
    ProductBuild.h, since this code compiles inside the product's plug-in target. */
struct ProductInfo
{
    static juce::String makerName();
    static juce::String productName();
    static juce::String version();
    static juce::String buildNumber();
    static juce::String website();
};
} // namespace KLV
