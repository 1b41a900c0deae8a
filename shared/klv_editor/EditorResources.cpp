/*
 * Looks up embedded resources by name: product images come from the plugin's data, and shared
 * images and typefaces from the common data. A name that is not found gives an empty image or a
 * null typeface.
 */
#include "EditorResources.h"

#include "CommonBinaryData.h"
#include "PluginBinaryData.h"

namespace KLV
{
namespace
{
    juce::Image imageFrom (const char* data, int size)
    {
        // ImageCache keeps decoded images, so asking again for the same resource does not decode
        // it a second time.
        return data == nullptr || size <= 0 ? juce::Image() : juce::ImageCache::getFromMemory (data, size);
    }
} // namespace

juce::Image productImage (const char* resourceName)
{
    int size = 0;
    const char* data = PluginBinaryData::getNamedResource (resourceName, size);
    return imageFrom (data, size);
}

juce::Image commonImage (const char* resourceName)
{
    int size = 0;
    const char* data = CommonBinaryData::getNamedResource (resourceName, size);
    return imageFrom (data, size);
}

juce::Typeface::Ptr commonTypeface (const char* resourceName)
{
    int size = 0;
    const char* data = CommonBinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace KLV
