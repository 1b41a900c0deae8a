/*
 * Checks how OrvelleProcessor saves and restores its state blob: an 8-byte header of a four-byte
 * tag and a little-endian length, UTF-8 XML with one PARAM child per parameter under an OK root,
 * then one zero byte. Helpers build such blobs from raw text, read the XML back out, and snapshot
 * every normalized parameter value so a test can check that a refused blob changed nothing. The
 * tests cover the exact bytes of a fresh instance, round trips, defaults for missing children,
 * clamping, many malformed or hostile inputs, nesting and length limits, random and mutated bytes,
 * and text that is not UTF-8. Each test gets its own processor through the State fixture.
 */
#include "OrvelleDspProbe.h"
#include "OrvelleProcessor.h"

#include <gtest/gtest.h>

#include <random>

using namespace KLV;
using KLV::Testing::OrvelleDspProbe;

namespace
{
// Normalized values in host order, the meter included; comparing two snapshots with == shows
// whether a restore touched any parameter.
std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Skips the 8-byte header and reads the XML up to the terminating zero.
juce::String xmlOf (const juce::MemoryBlock& blob)
{
    return juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (blob.getData()) + 8));
}

// Lays text out as the processor's blobs are: the tag, the UTF-8 byte length of the text without
// the trailing zero, the text, and one zero byte, so a blob is 9 bytes longer than its text.
juce::MemoryBlock blobWithText (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out << xml;
    out.writeByte (0);
    return blob;
}

// Sets every parameter; all but the meter differ from a fresh instance's values, so each can be
// seen to load.
const char* fullState = R"(<OK><PARAM id="Gain" value="0.8"/><PARAM id="Gain Reduction" value="0.0"/>)"
                        R"(<PARAM id="Mode" value="1.0"/><PARAM id="PeakRedc" value="0.3"/>)"
                        R"(<PARAM id="Power" value="0.0"/><PARAM id="VULevel" value="2.0"/></OK>)";

struct State : ::testing::Test
{
    void restore (const juce::MemoryBlock& blob) { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }
    juce::String text (const char* id) { return processor.parameterState.getParameter (id)->getCurrentValueAsText(); }

    OrvelleProcessor processor;
};
} // namespace

TEST_F (State, FreshInstanceBlobByteForByte)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    const auto* bytes = static_cast<const char*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length word counts only the XML: the blob's size less the 8 header bytes and the final
    // zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (bytes + 8));
    // The stored float of Gain's default is written in full as 0.2349999994039536, and the
    // children come sorted by id, not in host order.
    EXPECT_EQ (xml,
               R"(<?xml version="1.0" encoding="UTF-8"?> <OK><PARAM id="Gain" value="0.2349999994039536"/>)"
               R"(<PARAM id="Gain Reduction" value="0.0"/><PARAM id="Mode" value="0.0"/><PARAM id="PeakRedc" value="0.0"/>)"
               R"(<PARAM id="Power" value="1.0"/><PARAM id="VULevel" value="1.0"/></OK>)");
}

TEST_F (State, RoundTripRestoresEveryParameterAndReachesTheEngine)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto before = parameterValues (processor);

    restore (blobWithText (fullState));
    EXPECT_EQ (text ("Gain"), "8.00");
    EXPECT_EQ (text ("Mode"), "Limit");
    EXPECT_EQ (text ("Power"), "Off");
    EXPECT_EQ (text ("VULevel"), "Input");

    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<double> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    auto& engine = dynamic_cast<OrvelleDsp&> (*processor.getDsp());
    // With Power off, target slot 0 is 0, and VULevel at Input gives meter source 0.
    EXPECT_EQ (OrvelleDspProbe::getTargetValues (engine)[0], 0.0);
    EXPECT_EQ (OrvelleDspProbe::getMeterSource (engine), 0);

    // Restoring the saved fresh blob returns every value exactly and leaves the current program at
    // 0.
    restore (saved);
    EXPECT_EQ (parameterValues (processor), before);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (State, MissingParametersTakeTheirDefaults)
{
    // fullState first, so each default checked below must have replaced one of its values.
    restore (blobWithText (fullState));
    // Future is unknown and the Power child lacks a value; Mode and PeakRedc are absent, so they
    // take their defaults instead of keeping fullState's.
    restore (blobWithText (R"(<OK><PARAM id="Gain" value="0.4"/><PARAM id="Future" value="3"/><PARAM id="Power"/></OK>)"));
    EXPECT_EQ (text ("Gain"), "4.00");
    EXPECT_EQ (text ("Mode"), "Compress");
    EXPECT_EQ (text ("Power"), "On") << "a child without a value takes the default";
    EXPECT_EQ (text ("PeakRedc"), "0.00");

    // Unknown children stay and are written again; missing ones are appended after them.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (blob.getData()) + 8));
    EXPECT_TRUE (xml.contains (R"(<PARAM id="Future" value="3"/>)"));
    EXPECT_LT (xml.indexOf ("Future"), xml.indexOf ("Mode"));
}

TEST_F (State, ValuesAreLimitedAndRootNamesCompareWithoutCase)
{
    // Gain 2.5 clamps to its top, 10.00 (0.8 reads 8.00), VULevel 7 to its top, Input, and the
    // root ok passes as OK.
    restore (blobWithText (R"(<ok><PARAM id="Gain" value="2.5"/><PARAM id="VULevel" value="7"/></ok>)"));
    EXPECT_EQ (text ("Gain"), "10.00");
    EXPECT_EQ (text ("VULevel"), "Input");
}

TEST_F (State, MalformedBlobsChangeNothing)
{
    restore (blobWithText (fullState));
    const auto before = parameterValues (processor);

    // Overwrites the second 32-bit word, the length, with any value and keeps the rest of the
    // blob.
    auto withLength = [] (juce::MemoryBlock blob, int length) {
        static_cast<juce::uint32*> (blob.getData())[1] = (juce::uint32) length;
        return blob;
    };
    const juce::String plain = R"(<?xml version="1.0"?><OK><PARAM id="Gain" value="0.1"/></OK>)";
    // Each blob must leave every value as fullState set it: empty data, a header with no text,
    // bare XML without the wrapper, zero and negative lengths, an unclosed root, a wrong root
    // name, text that is not XML, non-finite or unparsable numbers (a valid Mode beside them must
    // not be applied on its own), duplicate attributes, the markup listed below and an overlong
    // number.
    const juce::MemoryBlock blobs[] = {
        {},
        juce::MemoryBlock ("VC2!\x10\0\0\0", 8),
        juce::MemoryBlock (plain.toRawUTF8(), plain.getNumBytesAsUTF8()),
        withLength (blobWithText (R"(<OK><PARAM id="Gain" value="0.1"/></OK>)"), 0),
        withLength (blobWithText (R"(<OK><PARAM id="Gain" value="0.1"/></OK>)"), -5),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1"/>)"),
        blobWithText (R"(<State><PARAM id="Gain" value="0.1"/></State>)"),
        blobWithText (R"(not xml at all)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="nan"/><PARAM id="Mode" value="0"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="inf"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="1e999"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="abc"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="1e0000000000000000009"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1" value="x"/></OK>)"),
        // markup and references the framework's reader mishandles: a document type (whose
        // entities it expands recursively), comments and character data, references it cannot
        // take or that are cut short (a hex reference at the very end made it read past the text)
        blobWithText (R"(<!DOCTYPE OK [<!ENTITY e "&e;">]><OK><PARAM id="Gain" value="0.1"/><a>&e;</a></OK>)"),
        blobWithText (R"(<OK><!-- note --><PARAM id="Gain" value="0.1"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1"/><![CDATA[x]]></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1" note="&nbsp;"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1" note="&#x;"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1" note="&#x123456789;"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1" note="&#12a;"/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1" note="& "/></OK>)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1"/></OK>&#x)"),
        blobWithText (R"(<OK><PARAM id="Gain" value="0.1"/><Later><Note id="a" id="b"/></Later></OK>)"),
        blobWithText ("<OK><PARAM id=\"Gain\" value=\"0." + juce::String::repeatedString ("1", 200) + "\"/></OK>"),
    };
    for (const auto& blob : blobs)
    {
        restore (blob);
        EXPECT_EQ (parameterValues (processor), before) << blob.toString();
    }
    // A null pointer with a nonzero size is refused as well.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (parameterValues (processor), before);
}

TEST_F (State, DeeplyNestedTextIsRefusedBeforeItIsParsed)
{
    // The root and "Gain" open two elements; the rest nest inside an unknown child.
    const auto withNesting = [] (int levels) {
        return blobWithText (R"(<OK><PARAM id="Gain" value="0.6"/>)" + juce::String::repeatedString ("<a>", levels)
                             + juce::String::repeatedString ("</a>", levels) + "</OK>");
    };
    restore (blobWithText (fullState));
    const auto before = parameterValues (processor);

    // Nested this deep, the text used to run the framework's reader off the end of the stack.
    for (int levels : { 511, 100000 })
    {
        restore (withNesting (levels));
        EXPECT_EQ (parameterValues (processor), before) << levels;
    }

    restore (withNesting (510));
    EXPECT_EQ (text ("Gain"), "6.00");
}

TEST_F (State, LengthBeyondTheDataIsCutAtTheEnd)
{
    auto blob = blobWithText (R"(<OK><PARAM id="Gain" value="0.6"/></OK>)");
    // The trailing zero is dropped and the length set far past the data; the text is read only to
    // the end of the blob, and Gain still loads.
    blob.removeSection (blob.getSize() - 1, 1);
    static_cast<juce::uint32*> (blob.getData())[1] = 100000;
    restore (blob);
    EXPECT_EQ (text ("Gain"), "6.00");
}

TEST_F (State, RandomAndMutatedBlobsNeverCrashOrLeaveTheRanges)
{
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);
    const auto before = parameterValues (processor);

    std::mt19937 random (20261211);
    std::uniform_int_distribution<int> byte (0, 255);

    for (int round = 0; round < 2000; ++round)
    {
        // Noise blobs of 0 to 299 bytes, from a fixed seed so each run replays the same inputs.
        juce::MemoryBlock noise ((size_t) (round % 300));
        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) byte (random);
        restore (noise);
    }
    EXPECT_EQ (parameterValues (processor), before) << "noise never carries the wrapper";

    for (int round = 0; round < 3000; ++round)
    {
        auto mutated = valid;
        // A valid blob gets one to four random byte changes per round, and every seventh round is
        // also cut to a random length; a restore may succeed or fail, but every value must stay
        // within 0 to 1.
        const int flips = 1 + round % 4;
        for (int f = 0; f < flips; ++f)
            mutated[(size_t) std::uniform_int_distribution<size_t> (0, mutated.getSize() - 1) (random)] = (char) byte (random);
        if (round % 7 == 0)
            mutated.setSize ((size_t) std::uniform_int_distribution<size_t> (0, mutated.getSize()) (random));
        restore (mutated);

        for (auto* p : processor.getParameters())
        {
            const float v = p->getValue();
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << p->getName (50) << " = " << v << " after round " << round;
        }
    }
}

TEST_F (State, SavingAfterARestoreWritesEveryValue)
{
    juce::MemoryBlock fresh;
    // Blob of a fresh temporary instance, the byte-for-byte target for each save below.
    OrvelleProcessor().getStateInformation (fresh);

    // Children the restored text lacked hold their defaults at once, in the order a fresh
    // instance lists them, so the next save is the fresh blob byte for byte.
    for (const char* partial : { "<OK/>",
                                 R"(<OK><PARAM id="Gain" value="0.8"/><PARAM id="Power" value="0.0"/></OK>)" })
    {
        // A partial restore followed by an empty root must save exactly the fresh blob, so
        // children the first restore set do not keep its values.
        restore (blobWithText (partial));
        restore (blobWithText ("<OK/>"));
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        EXPECT_EQ (saved, fresh) << xmlOf (saved);
    }

    // A child that the text had without a value is written with its value too.
    restore (blobWithText (R"(<OK><PARAM id="Gain"/></OK>)"));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // Gain's value is written as the default's stored float, the same text a fresh instance saves.
    EXPECT_TRUE (xmlOf (saved).contains (R"(<PARAM id="Gain" value="0.2349999994039536"/>)")) << xmlOf (saved);
}

TEST_F (State, UnknownParametersMayHoldAnything)
{
    // A later version's extra parameter does not cost this one the settings it knows.
    restore (blobWithText (R"(<OK><PARAM id="Gain" value="0.9"/><PARAM id="Future" value="fast"/>)"
                           R"(<PARAM id="Later" value="nan"/></OK>)"));
    EXPECT_EQ (text ("Gain"), "9.00");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_TRUE (xmlOf (saved).contains (R"(<PARAM id="Future" value="fast"/>)"));

    // Escaped characters, as the writer escapes them, are fine anywhere.
    restore (blobWithText (R"(<OK><PARAM id="Gain" value="0.7"/><PARAM id="Future" value="a &amp; &lt;b&gt; &quot;&apos; &#x41;&#66;&#xa;"/></OK>)"));
    EXPECT_EQ (text ("Gain"), "7.00");

    // A known parameter with such a value still makes the whole blob count as malformed.
    restore (blobWithText (R"(<OK><PARAM id="Gain" value="0.2"/><PARAM id="Mode" value="fast"/></OK>)"));
    EXPECT_EQ (text ("Gain"), "7.00");
}

TEST_F (State, TextThatIsNotUtf8IsRefusedBeforeItIsParsed)
{
    // The framework's UTF-8 reader can run past the end of such text; a blob holding it is
    // malformed, even where the bad bytes sit in a parameter we do not know.
    restore (blobWithText (fullState));
    const auto before = parameterValues (processor);

    // Bytes that are never UTF-8, and lead bytes without their continuation bytes.
    for (const std::string bad : { "\xff\xff\xff\xff", "\xd3\xd3\xd3\xd3", "\xe2\x82" })
    {
        // Written by hand instead of through blobWithText, so the bytes go into the blob unchanged
        // rather than through a juce::String.
        const std::string text = "<OK><PARAM id=\"Gain\" value=\"0.5\"/><PARAM id=\"Future\" value=\"" + bad + "\"/></OK>";
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        // flush writes the stream's contents into blob before it is restored.
        out.flush();

        restore (blob);
        EXPECT_EQ (parameterValues (processor), before) << juce::String::toHexString (bad.data(), (int) bad.size());
    }

    // Text in other scripts, well formed, is fine.
    restore (blobWithText (juce::String::fromUTF8 ("<OK><PARAM id=\"Gain\" value=\"0.5\"/><PARAM id=\"Zuk\xc3\xbcnftig\" value=\"\xe2\x82\xac\"/></OK>")));
    EXPECT_EQ (text ("Gain"), "5.00");
}
