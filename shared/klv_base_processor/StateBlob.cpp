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

    // The framework's XML reader goes one call deeper for every nested element, so deeply nested
    // text would use up the caller's stack (on a 128 KiB thread, 1000 levels did). Our state holds
    // seven elements; text that opens more than this many is refused before it is parsed, which
    // bounds the nesting whatever the reader makes of the text in between.
    constexpr int maxOpeningTags = 512;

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

    /** True when the text up to its first zero byte (or `length` bytes) is well-formed UTF-8:
        every lead byte followed by exactly the continuation bytes it announces. (The framework's
        own check looks only at the value a sequence spells, not at its continuation bytes.) */
    bool isStrictUtf8 (const unsigned char* text, int length)
    {
        for (int i = 0; i < length && text[i] != 0;)
        {
            const unsigned char lead = text[i];
            const int extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : -1;
            if (extra < 0 || i + extra >= length)
                return false;
            for (int k = 1; k <= extra; ++k)
                if ((text[i + k] & 0xc0) != 0x80)
                    return false;
            i += extra + 1;
        }
        return true;
    }

    /** The framework's UTF-8 reader can step past the end of text that is not valid UTF-8 (a
        run of 0xff bytes, say), and its XML reader can hang on some text, so the text is checked
        before it is parsed, over the same span the framework reads: from byte 8, the stated
        length or what there is, whichever is less. */
    bool holdsValidText (const void* data, int sizeInBytes)
    {
        if (sizeInBytes <= 8)
            return true; // too short to hold text at all; the framework's reader refuses it

        const auto stated = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        const int length = juce::jmin (sizeInBytes - 8, stated);
        if (length <= 0)
            return true;

        const auto* text = static_cast<const char*> (data) + 8;
        if (! isStrictUtf8 (reinterpret_cast<const unsigned char*> (text), length))
            return false;

        // The framework's XML reader never returns from a processing instruction inside an
        // element; the only one our text holds is the declaration at its start.
        int openingTags = 0;
        for (int i = 0; i + 1 < length && text[i] != 0; ++i)
        {
            if (text[i] != '<')
                continue;
            const auto next = text[i + 1];
            if (next == '?' && i > 0)
                return false;
            if (next != '?' && next != '/' && next != '!' && ++openingTags > maxOpeningTags)
                return false;
        }
        return true;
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
    if (data == nullptr || ! holdsValidText (data, sizeInBytes))
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (rootType.toString()) || hasRepeatedAttributes (*xml)
        || ! knownValuesAreNumbers (*xml, knownIds))
        return {};

    return juce::ValueTree::fromXml (*xml);
}
} // namespace KLV
