#include "StateBlob.h"

#include "StateText.h"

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

    /** The text is checked before the framework's XML reader sees it, over the same span that
        reader reads: from byte 8, the stated length or what there is, whichever is less. */
    bool holdsPlainText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true; // too short to hold text at all; the framework's reader refuses it

        const auto stated = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const int length = juce::jmin (sizeInBytes - 8, stated);
        return length <= 0 || isPlainStateText (static_cast<const char*> (data) + 8, length);
    }

    /** XML allows an attribute name once per element. The framework's reader keeps every
        copy; asked for an attribute, an element answers with the first, while the value tree
        made from it keeps the last, so a checked value and a restored one could differ. */
    bool hasRepeatedAttributes (const juce::XmlElement& element)
    {
        const int count = element.getNumAttributes();
        for (int i = 1; i < count; ++i)
            for (int k = 0; k < i; ++k)
                if (element.getAttributeName (i) == element.getAttributeName (k))
                    return true;

        for (auto* child : element.getChildIterator())
            if (hasRepeatedAttributes (*child))
                return true;
        return false;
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
    if (data == nullptr || ! holdsPlainText (data, sizeInBytes))
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (rootType.toString()) || hasRepeatedAttributes (*xml)
        || ! knownValuesAreNumbers (*xml, knownIds))
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace KLV
