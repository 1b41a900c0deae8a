#pragma once

#include <juce_core/juce_core.h>

namespace KLV
{
/** The facts a product states about itself: the maker, the product name, its version and
    build, and the maker's web site. The product's build hands them in as compile definitions
    (this code compiles inside the product's plug-in target); everything in the maker's base
    reads them here and nowhere else. */
struct ProductInfo
{
    static juce::String makerName();
    static juce::String productName();
    static juce::String version();
    static juce::String buildNumber();
    static juce::String website();
    /** "VERSION 3.0.0 BUILD 336", as the About card states it. */
    static juce::String versionLine();
};
} // namespace KLV
