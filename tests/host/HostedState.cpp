/*
 * Implements the helpers declared in HostedState.h. Per format, functions find the plug-in's part
 * (the payload) inside what JUCE's host saves, put a new one back, and give what the wrapper would
 * pass on: VST3 keeps it base64 in an XML child, and LV2 keeps it as a quoted base64 literal in
 * Turtle text. The payload can be damaged with a seeded mutator and then judged two ways: by the
 * plug-in's own state reader, and by the values its XML could give each setting. StateHost loads
 * one bundle, prepares it at once, and runs audio callbacks and message-loop turns so that a
 * loaded state shows in the parameters before they are read.
 */
#include "HostedState.h"

#include "StateBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace orvelle::host
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int numChannels = 2;
    // Compared as exactly privateDataMarkerSize bytes, without the terminating zero; the text has
    // 15 characters to match that size.
    const char* const privateDataMarker = "JUCEPrivateData";

    //==============================================================================
    // JUCE's VST3 host saves the component's and the controller's state as base64 children of
    // one XML element; the component's state is the wrapper's part.
    std::unique_ptr<juce::XmlElement> vst3HostXml (const juce::MemoryBlock& hostState)
    {
        // Gives null when the block is not JUCE's binary XML form; both callers check for that.
        return juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    }

    juce::MemoryBlock vst3Payload (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock payload;
        // A missing XML or IComponent child leaves the payload empty.
        if (auto xml = vst3HostXml (hostState))
            if (auto* component = xml->getChildByName ("IComponent"))
                payload.fromBase64Encoding (component->getAllSubText());
        return payload;
    }

    juce::MemoryBlock vst3WithPayload (const juce::MemoryBlock& hostState, const juce::MemoryBlock& payload)
    {
        auto xml = vst3HostXml (hostState);
        juce::MemoryBlock result;
        // A state that is not XML yields an empty block, not the original bytes.
        if (xml == nullptr)
            return result;

        // Without an IComponent child the XML is re-encoded unchanged.
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (payload.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    // The wrapper's cut, with the bounds check that our JUCE patch adds: a private section that
    // fits in front of its size is removed with the zero word before it; one that does not is
    // ignored, and only the size and the marker are removed.
    std::optional<juce::MemoryBlock> vst3PluginState (const juce::MemoryBlock& payload)
    {
        auto size = (juce::uint64) payload.getSize();
        if (hasPrivateDataMarker (payload))
        {
            juce::uint64 privateSize = 0;
            // hasPrivateDataMarker has ensured at least privateDataTrailerSize bytes, so this
            // offset cannot go below zero; the word is the 8 bytes just before the marker.
            std::memcpy (&privateSize, payload.begin() + size - privateDataTrailerSize, sizeof (privateSize));
            // The word is stored little-endian; this converts it on big-endian machines.
            privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

            size -= privateDataTrailerSize;
            // Example: 123 bytes with a size word of 10 leave 100 after the trailer; 10 <= 92, so
            // 18 more go, leaving 82. A word of 95 fails the check and 100 stay. The size >= 8
            // test keeps the unsigned subtraction from wrapping.
            if (size >= sizeof (juce::uint64) && privateSize <= size - sizeof (juce::uint64))
                size -= privateSize + sizeof (juce::uint64);
        }

        // An empty plug-in part means the wrapper passes nothing on.
        if (size == 0)
            return std::nullopt;
        return juce::MemoryBlock (payload.getData(), (size_t) size);
    }

    //==============================================================================
    // JUCE's LV2 host saves a Turtle document; the plug-in's state is one string property in it,
    // in JUCE's own base64 form, which the wrapper decodes and passes on whole.
    juce::Range<int> lv2StringRange (const juce::String& turtle)
    {
        // The first "StateString>" marks the property; the quoted literal after it holds the
        // base64 text.
        const auto key = turtle.indexOf ("StateString>");
        if (key < 0)
            return {};
        const auto open = turtle.indexOfChar (key, '"');
        // A missing opening quote carries -1 through, so the range comes out empty.
        const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    }

    juce::MemoryBlock lv2Payload (const juce::MemoryBlock& hostState)
    {
        const auto turtle = hostState.toString();
        juce::MemoryBlock payload;
        const auto range = lv2StringRange (turtle);
        // An empty range, including an empty literal, leaves the payload empty.
        if (! range.isEmpty())
            payload.fromBase64Encoding (turtle.substring (range.getStart(), range.getEnd()));
        return payload;
    }

    juce::MemoryBlock lv2WithPayload (const juce::MemoryBlock& hostState, const juce::MemoryBlock& payload)
    {
        const auto turtle = hostState.toString();
        const auto range = lv2StringRange (turtle);
        const auto replaced = turtle.replaceSection (range.getStart(), range.getLength(), payload.toBase64Encoding());
        return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    }

    std::optional<juce::MemoryBlock> lv2PluginState (const juce::MemoryBlock& payload)
    {
        // The LV2 wrapper hands on the decoded payload whole, even when it is empty.
        return payload;
    }

} // namespace

// The two entries match the size in the extern declaration; the tests select a format by its
// entry.
const FormatCase formatCases[2] = {
    { "VST3", ORVELLE_VST3_BUNDLE, [] { return new juce::VST3PluginFormat(); }, vst3Payload, vst3WithPayload, vst3PluginState },
    { "LV2", ORVELLE_LV2_BUNDLE, [] { return new juce::LV2PluginFormat(); }, lv2Payload, lv2WithPayload, lv2PluginState },
};

void PrintTo (const FormatCase& format, std::ostream* os) { *os << format.name; }

const char* const settingNames[5] = { "Power", "Gain", "PeakRedc", "Mode", "VULevel" };
// Indexed alongside settingNames: Power and Mode offer two choices, VULevel three, and Gain and
// PeakRedc are continuous.
const int settingChoices[5] = { 2, 0, 0, 2, 3 };

namespace
{
    // A stored value as the setting takes it: a continuous one clipped to its range, a choice
    // clipped and rounded to the nearest one.
    float normalisedSetting (size_t setting, double stored)
    {
        const auto choices = settingChoices[setting];
        if (choices == 0)
            return (float) juce::jlimit (0.0, 1.0, stored);
        const auto last = (double) (choices - 1);
        // Example: VULevel (3 choices) stored as 1.4 is clipped to [0, 2], rounded to 1 and
        // divided by 2, giving 0.5. A stored value of -3 gives 0.
        return (float) (std::round (juce::jlimit (0.0, last, stored)) / last);
    }

    // The XML text of a state blob: after the magic number and the length, as long as the length
    // says (and the blob holds), up to the closing zero byte.
    std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& pluginState)
    {
        // Eight header bytes: the magic number, then the length as a little-endian 32-bit word at
        // offset 4.
        constexpr size_t header = 8;
        if (pluginState.getSize() <= header)
            return nullptr;
        // A length that reads as negative becomes 0, so no text is taken.
        const auto stated = (size_t) juce::jmax (0, (int) juce::ByteOrder::littleEndianInt (pluginState.begin() + 4));
        const auto* text = static_cast<const char*> (pluginState.getData()) + header;
        // The stated length is clipped to what the blob holds past the header, so a damaged length
        // cannot read beyond it.
        const auto available = juce::jmin (stated, pluginState.getSize() - header);
        const auto length = (size_t) (std::find (text, text + available, '\0') - text);
        // Malformed text parses to null, and the caller then allows only the earlier values.
        return juce::parseXML (juce::String::fromUTF8 (text, (int) length));
    }
} // namespace

std::vector<std::vector<float>> settingsAStateMayGive (const juce::MemoryBlock& pluginState,
                                                       const std::vector<float>& earlier,
                                                       const std::vector<float>& defaults)
{
    std::vector<std::vector<float>> allowed;
    const auto xml = stateXml (pluginState);
    for (size_t i = 0; i < std::size (settingNames); ++i)
    {
        // The earlier value is always allowed, because the plug-in may reject the whole state and
        // keep its settings.
        allowed.push_back ({ earlier[i] });
        if (xml == nullptr)
            continue;
        bool named = false;
        for (const auto* child : xml->getChildIterator())
        {
            if (child->getStringAttribute ("id") != settingNames[i])
                continue;
            named = true;
            // Each child naming the setting adds one candidate, so duplicated ids give several
            // allowed values. Example: Gain stored as 1.3 is clipped to 1.0.
            allowed.back().push_back (child->hasAttribute ("value") ? normalisedSetting (i, child->getDoubleAttribute ("value"))
                                                                   : defaults[i]);
        }
        if (! named)
            allowed.back().push_back (defaults[i]);
    }
    return allowed;
}

int firstSettingNotAllowed (const std::vector<float>& actual, const std::vector<std::vector<float>>& allowed)
{
    for (size_t i = 0; i < allowed.size(); ++i)
    {
        // An index past the end of actual matches nothing, so a shorter settings vector fails at
        // its first missing position.
        const auto near = [&] (float value) { return i < actual.size() && std::abs (actual[i] - value) <= 1.0e-5f; };
        if (std::none_of (allowed[i].begin(), allowed[i].end(), near))
            return (int) i;
    }
    return -1;
}

//==============================================================================
bool hasPrivateDataMarker (const juce::MemoryBlock& payload)
{
    // The payload must hold the whole trailer, size word included, before its last 15 bytes are
    // compared with the marker.
    return payload.getSize() >= privateDataTrailerSize
        && std::memcmp (payload.begin() + payload.getSize() - privateDataMarkerSize, privateDataMarker, privateDataMarkerSize) == 0;
}

juce::MemoryBlock withPrivateDataSize (const juce::MemoryBlock& payload, juce::uint64 size)
{
    auto result = payload;
    const auto word = juce::ByteOrder::swapIfBigEndian (size);
    // Overwrites the 8 bytes just before the marker, little-endian, and keeps the length; the
    // caller must have checked the marker first.
    std::memcpy (result.begin() + result.getSize() - privateDataTrailerSize, &word, sizeof (word));
    return result;
}

bool pluginAccepts (const juce::MemoryBlock& pluginState)
{
    // The plug-in's own reader of its state, compiled here on its own: the rule for what it
    // accepts, not the processor the bundles carry.
    juce::StringArray ids (settingNames, (int) std::size (settingNames));
    // The meter's id is passed along with the five settings, so the reader is given all six
    // parameter ids.
    ids.add ("Gain Reduction");
    return KLV::readStateBlob (pluginState.getData(), (int) pluginState.getSize(), "OK", ids).isValid();
}

juce::MemoryBlock mutate (const juce::MemoryBlock& payload, std::mt19937& random)
{
    std::vector<juce::uint8> bytes (payload.begin(), payload.end());
    // Gives a value from 0 to n-1, and 0 for n = 0 so the modulo never divides by zero.
    const auto below = [&random] (size_t n) { return n == 0 ? size_t { 0 } : (size_t) random() % n; };
    const auto randomByte = [&random] { return (juce::uint8) (random() & 0xff); };

    // One to three damages; the loop stops early once a truncation has emptied the bytes.
    const auto damages = 1 + below (3);
    for (size_t d = 0; d < damages && ! bytes.empty(); ++d)
    {
        const auto at = below (bytes.size());
        const auto runLength = 1 + below (16);

        // The five cases are: flip one bit, overwrite a run, truncate at the position, insert a
        // run of random bytes, or erase a run. Runs are 1 to 16 bytes and are clipped to the end
        // of the bytes.
        switch (below (5))
        {
            case 0: bytes[at] ^= (juce::uint8) (1u << below (8)); break;
            case 1: for (size_t k = at; k < juce::jmin (bytes.size(), at + runLength); ++k) bytes[k] = randomByte(); break;
            case 2: bytes.resize (at); break;
            case 3: for (size_t k = 0; k < runLength; ++k) bytes.insert (bytes.begin() + (std::ptrdiff_t) at, randomByte()); break;
            default: bytes.erase (bytes.begin() + (std::ptrdiff_t) at, bytes.begin() + (std::ptrdiff_t) juce::jmin (bytes.size(), at + runLength)); break;
        }
    }

    juce::MemoryBlock result (bytes.data(), bytes.size());
    // Only taken when the damages left the marker at the end, and then only half the time.
    if (hasPrivateDataMarker (payload) && hasPrivateDataMarker (result) && below (2) == 0)
    {
        const auto size = (juce::uint64) result.getSize();
        // Candidates are: an arbitrary 64-bit word, a size just below or above the payload's
        // length, any size below it, or one near the largest 64-bit value. All of these reach the
        // bounds check in vst3PluginState.
        const juce::uint64 sizes[] = { ((juce::uint64) random() << 32) | random(), size - below (64), size + below (64),
                                       (juce::uint64) below (size), ~(juce::uint64) below (64) };
        result = withPrivateDataSize (result, sizes[below (std::size (sizes))]);
    }
    return result;
}

std::string toHex (const juce::MemoryBlock& block)
{
    // Hex digits with no separators between bytes.
    return juce::String::toHexString (block.getData(), (int) block.getSize(), 0).toStdString();
}

bool settingsMatch (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Sizes differ when a parameter was not found and settings() came back short.
    if (actual.size() != expected.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs (actual[i] - expected[i]) > 1.0e-5f)
            return false;
    return true;
}

void expectSettings (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // A failed size check returns only from this function; the caller goes on.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-5f) << settingNames[i];
}

//==============================================================================
StateHost::StateHost (const FormatCase& formatToHost)
    : format (formatToHost)
{
    formats.addFormat (format.create());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, format.bundle);
    // Exactly one plug-in type is expected. Otherwise loadError is set and plugin stays null, so
    // isLoaded() is false.
    if (found.size() != 1)
    {
        loadError = "plug-ins found in " + juce::String (format.bundle) + ": " + juce::String (found.size());
        return;
    }

    // On failure createPluginInstance fills loadError and returns null.
    plugin = formats.createPluginInstance (*found[0], sampleRate, blockSize, loadError);
    if (plugin == nullptr)
        return;

    plugin->setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    // Settling after the single preparation lets the first reports arrive before any reading.
    settle();
}

juce::AudioProcessorParameter* StateHost::parameter (const juce::String& name) const
{
    for (auto* p : plugin->getParameters())
        if (p->getName (256) == name)
            return p;
    return nullptr;
}

std::vector<float> StateHost::settings() const
{
    std::vector<float> values;
    // A parameter that is not found is skipped, which shortens the vector and shifts the later
    // values.
    for (const auto* name : settingNames)
        if (auto* p = parameter (name))
            values.push_back (p->getValue());
    return values;
}

std::vector<float> StateHost::defaultSettings() const
{
    std::vector<float> values;
    for (const auto* name : settingNames)
        if (auto* p = parameter (name))
            values.push_back (p->getDefaultValue());
    return values;
}

void StateHost::applySettings (const std::vector<float>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (auto* p = parameter (settingNames[i]))
            p->setValue (values[i]);
    // Returns once the host reads the values back, or after 2 s.
    settleUntilSettingsAre (values);
}

juce::MemoryBlock StateHost::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void StateHost::load (const juce::MemoryBlock& state)
{
    // No settling here; loadAndSettleTo or settle makes the result visible.
    plugin->setStateInformation (state.getData(), (int) state.getSize());
}

bool StateHost::loadAndSettleTo (const juce::MemoryBlock& state, const std::vector<float>& expected)
{
    load (state);
    // False when 2 s pass without the settings matching.
    return settleUntilSettingsAre (expected);
}

void StateHost::settle()
{
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 3; ++i)
    {
        // Cleared every time, because processBlock writes its output into the same buffer.
        silence.clear();
        plugin->processBlock (silence, midi);
        // A 1 ms turn delivers messages the wrapper posted during the block.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void StateHost::settleUntilStable()
{
    // Settled means unchanged over at least this many rounds and this long; a state's values
    // reach the host within a block and a message-loop turn or two, so the window is generous.
    constexpr int quietRounds = 4;
    constexpr juce::uint32 quietMilliseconds = 30;
    auto last = settings();
    auto quietSince = juce::Time::getMillisecondCounter();
    // The loop ends only when both limits are met: at least 4 unchanged rounds, and 30 ms since
    // the last change. Any change resets both.
    for (int rounds = 0; rounds < quietRounds || juce::Time::getMillisecondCounter() - quietSince < quietMilliseconds;)
    {
        settle();
        const auto now = settings();
        // Exact comparison, so the smallest change counts as movement.
        if (now == last)
        {
            ++rounds;
            continue;
        }
        last = now;
        rounds = 0;
        quietSince = juce::Time::getMillisecondCounter();
    }
}

bool StateHost::settleUntilSettingsAre (const std::vector<float>& expected)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    // do-while: at least one settle and check happen before the deadline is tested.
    do
    {
        settle();
        if (settingsMatch (settings(), expected))
            return true;
    }
    while (juce::Time::getMillisecondCounter() < deadline);
    return false;
}
} // namespace orvelle::host
