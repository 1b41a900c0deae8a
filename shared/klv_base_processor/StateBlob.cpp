#include "StateBlob.h"

#include <cmath>

namespace KLV
{
namespace
{
    // More digits than any value we write, and few enough that the framework's decimal reader
    // (which the value tree uses too) never overflows its counters on them.
    constexpr int maxMantissaDigits = 40;
    constexpr int maxExponentDigits = 4;

    bool isFiniteDecimalNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        auto p = trimmed.getCharPointer();
        if (*p == '+' || *p == '-')
            ++p;

        int mantissaDigits = 0;
        while (p.isDigit()) { ++p; ++mantissaDigits; }
        if (*p == '.')
        {
            ++p;
            while (p.isDigit()) { ++p; ++mantissaDigits; }
        }
        if (mantissaDigits == 0 || mantissaDigits > maxMantissaDigits)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            int exponentDigits = 0;
            while (p.isDigit()) { ++p; ++exponentDigits; }
            if (exponentDigits == 0 || exponentDigits > maxExponentDigits)
                return false;
        }

        return p.isEmpty() && std::isfinite (trimmed.getDoubleValue());
    }

    bool knownValuesAreNumbers (const juce::XmlElement& root, const juce::StringArray& knownIds)
    {
        for (auto* child : root.getChildIterator())
            if (child->hasAttribute ("value") && knownIds.contains (child->getStringAttribute ("id"))
                && ! isFiniteDecimalNumber (child->getStringAttribute ("value")))
                return false;
        return true;
    }
} // namespace

void writeStateBlob (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    destination.reset();
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                               const juce::StringArray& knownIds)
{
    if (data == nullptr)
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (rootType.toString()) || ! knownValuesAreNumbers (*xml, knownIds))
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace KLV
