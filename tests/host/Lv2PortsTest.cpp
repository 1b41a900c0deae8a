// Drives the built LV2 binary through its plain C interface, as a bare LV2 host does, to see
// what JUCE's hosting classes keep to themselves: the gain-reduction reading on its output
// control port, the answer to a host's patch:Get, and the values the plug-in reports unasked
// after instantiation, a restore and a program change.

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Shared by instantiation, the test sine and the real-time pacing: one 512-frame block at 48000 Hz
// lasts 512 / 48000 s, about 10.7 ms, the sleep the real-time loop takes per block.
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
// Bytes per atom port buffer, 65536: the forge may fill all of it, and the output port is offered
// this much less the atom header.
constexpr size_t atomCapacity = 1 << 16;

// Stereo in and out, then the wrapper's fixed ports, then the meter.
enum Port : uint32_t { audioIn1, audioIn2, audioOut1, audioOut2, atomIn, atomOut, latencyOut, freeWheeling, enabled, gainReductionOut };

// Hands out URIDs 1, 2, 3 in order of first request, so 0 never names a URI and a repeated URI
// gets its first id back; the reverse map lets run() name each patch:Set property by its URI
// string.
struct UridMap
{
    LV2_URID map (const char* uri)
    {
        // The argument is computed before the insertion, so with two URIs mapped the next new one
        // gets 3; for a URI already present nothing is inserted and its old id comes back.
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) ids.size() + 1);
        if (added)
            uris[it->second] = uri;
        return it->second;
    }

    std::map<std::string, LV2_URID> ids;
    std::map<LV2_URID, std::string> uris;
};

/** What the plug-in stored through its state interface, handed back as a host restores it. */
struct SavedState
{
    struct Value
    {
        std::vector<char> bytes;
        uint32_t type = 0;
    };

    // Copies the bytes, so the plug-in's buffer may go away after the call; a second store of the
    // same key replaces the first, and the flags argument is ignored.
    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        const auto* bytes = static_cast<const char*> (value);
        static_cast<SavedState*> (handle)->values[key] = { std::vector<char> (bytes, bytes + size), type };
        return LV2_STATE_SUCCESS;
    }

    // Hands out a pointer into the stored vector, valid only while this SavedState lives and that
    // key is not stored again; a missing key returns null and leaves the out-parameters untouched.
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& values = static_cast<SavedState*> (handle)->values;
        const auto it = values.find (key);
        if (it == values.end())
            return nullptr;
        *size = it->second.bytes.size();
        *type = it->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.bytes.data();
    }

    std::map<uint32_t, Value> values;
};

/** The sequence buffers are 64-bit aligned, as the atom functions expect. */
struct AtomBuffer
{
    LV2_Atom_Sequence* get() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
    // 65536 / 8 = 8192 zeroed words; holding them as uint64_t gives the buffer its 8-byte
    // alignment.
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
};

// Each test gets a fresh instance: SetUp loads the library, instantiates it with the URID map,
// options and bounded-block features, connects all ten ports and activates it, and TearDown
// deactivates and cleans up.
class BareLv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto bundle = juce::File (ORVELLE_LV2_BUNDLE);
        // A failed ASSERT here ends SetUp early with instance still null, which is why TearDown
        // checks it before calling into the plug-in.
        ASSERT_TRUE (library.open (bundle.getChildFile ("libOrvelle.so").getFullPathName()));
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (library.getFunction ("lv2_descriptor"));
        ASSERT_NE (entry, nullptr);
        descriptor = entry (0);
        ASSERT_NE (descriptor, nullptr);

        // A capture-less lambda converts to the plain function pointer the map feature needs; the
        // handle is this fixture's UridMap, and the struct is a member so it lives as long as the
        // instance.
        mapFeatureData = { &urids, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        // The option's value points at the member maxBlock, 512, typed as an atom Int of 4 bytes;
        // the second entry, with key 0 and a null value, ends the list.
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        const LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = descriptor->instantiate (descriptor, sampleRate, bundle.getFullPathName().toRawUTF8(), features);
        ASSERT_NE (instance, nullptr);

        for (uint32_t c = 0; c < 2; ++c)
        {
            descriptor->connect_port (instance, audioIn1 + c, input[c].data());
            descriptor->connect_port (instance, audioOut1 + c, output[c].data());
        }
        descriptor->connect_port (instance, atomIn, in.get());
        descriptor->connect_port (instance, atomOut, out.get());
        // Control ports point at member floats: the tests set freeWheel between blocks and read
        // latency and gainReduction after each run.
        descriptor->connect_port (instance, latencyOut, &latency);
        descriptor->connect_port (instance, freeWheeling, &freeWheel);
        descriptor->connect_port (instance, enabled, &enable);
        descriptor->connect_port (instance, gainReductionOut, &gainReduction);
        descriptor->activate (instance);

        // The forge shares the plug-in's map, so the URIDs it writes mean the same to both sides.
        lv2_atom_forge_init (&forge, &mapFeatureData);
    }

    void TearDown() override
    {
        if (instance != nullptr)
        {
            descriptor->deactivate (instance);
            descriptor->cleanup (instance);
        }
    }

    // One block: the messages written by `write` go in, a sine of the given amplitude plays,
    // and the patch:Set messages that come out are returned by parameter URI. Only float values
    // count: Ardour 7 takes no other kind from a plug-in.
    template <typename Messages>
    std::map<std::string, float> run (float amplitude, Messages&& write)
    {
        // Re-pointing the forge at the input buffer every block starts a new sequence at offset 0,
        // so no message of an earlier block is delivered twice.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (in.get()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        // write() runs inside the open sequence frame, so each event it forges is appended to this
        // block's sequence.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        write();
        lv2_atom_forge_pop (&forge, &sequence);

        // The output port is offered as an empty Chunk whose size, 65536 less the 8-byte header,
        // tells the plug-in how much room it has; the plug-in overwrites type and size, so this is
        // redone every block.
        out.get()->atom.type = urids.map (LV2_ATOM__Chunk);
        out.get()->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));

        // phase keeps counting across blocks, so the 1 kHz sine stays continuous; at 48 kHz one
        // cycle is 48 frames, and both channels get the same signal.
        for (uint32_t i = 0; i < blockSize; ++i, ++phase)
            input[0][i] = input[1][i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) phase / sampleRate);

        descriptor->run (instance, blockSize);

        std::map<std::string, float> sets;
        // A later patch:Set for the same property in one block replaces the earlier one in the
        // map.
        LV2_ATOM_SEQUENCE_FOREACH (out.get(), event)
        {
            if (event->body.type != urids.map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != urids.map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
            // The property is read as a URID atom whose value came from this map, so uris already
            // holds its string.
            if (property != nullptr && value != nullptr && value->type == urids.map (LV2_ATOM__Float))
                sets[urids.uris[reinterpret_cast<const LV2_Atom_URID*> (property)->body]] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return sets;
    }

    const LV2_State_Interface& stateInterface() const
    {
        return *static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    SavedState save()
    {
        SavedState state;
        EXPECT_EQ (stateInterface().save (instance, SavedState::store, &state, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr), LV2_STATE_SUCCESS);
        return state;
    }

    void restore (SavedState& state)
    {
        // retrieve hands out pointers into state, so state must outlive this call.
        EXPECT_EQ (stateInterface().restore (instance, SavedState::retrieve, &state, 0, nullptr), LV2_STATE_SUCCESS);
    }

    // A factory program, as a host loads one of the presets the bundle lists.
    void loadProgram (int32_t index)
    {
        // Restores a state holding only a Program key, the index as a native-endian atom Int of 4
        // bytes, through the same restore() as a saved state.
        SavedState program;
        const auto* bytes = reinterpret_cast<const char*> (&index);
        program.values[urids.map (uriOf ("Program").c_str())] = { std::vector<char> (bytes, bytes + sizeof (index)), urids.map (LV2_ATOM__Int) };
        restore (program);
    }

    std::map<std::string, float> run (float amplitude)
    {
        return run (amplitude, [] {});
    }

    // Only valid inside a run() callback, while the forge sits in the open sequence; the event is
    // at frame 0, an object whose property is the parameter's URID and whose value is a Float.
    void writeSet (const char* parameter, float value)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map (uriOf (parameter).c_str()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    }

    // A patch:Get with no subject and no property, which the patch:Get test expects to be answered
    // with every current value.
    void writeGet()
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, urids.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &frame);
    }

    static std::string uriOf (const char* parameter)
    {
        return std::string ("https://kelvaro.example/plugins/orvelle:") + parameter;
    }

    juce::DynamicLibrary library;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    UridMap urids;
    LV2_URID_Map mapFeatureData {};
    int32_t maxBlock = (int32_t) blockSize;
    LV2_Options_Option options[2] {};
    LV2_Atom_Forge forge {};
    AtomBuffer in, out;
    std::vector<float> input[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<float> output[2] { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    // The -1 starting values show that a later read of latency or gainReduction saw a value the
    // plug-in wrote.
    float latency = -1.0f, freeWheel = 0.0f, enable = 1.0f, gainReduction = -1.0f;
    long phase = 0;
};

// The five settings by URI, as plain values, with the meter's reading taken out.
std::map<std::string, float> settingsIn (std::map<std::string, float> sets)
{
    // The meter's reading changes with the signal, so comparisons of settings drop it; sets is
    // taken by value, so the caller's map keeps it.
    sets.erase ("https://kelvaro.example/plugins/orvelle:Gain_20Reduction");
    return sets;
}

TEST_F (BareLv2Host, TheGainReductionReadingRisesOnItsOutputPort)
{
    // A silent first block sets Gain and PeakRedc, so the loud blocks that follow run at these
    // settings.
    run (0.0f, [this] {
        writeSet ("Gain", 0.8f);
        writeSet ("PeakRedc", 1.0f);
    });
    EXPECT_EQ (latency, 32.0f);
    EXPECT_EQ (gainReduction, 0.0f) << "at rest in Compress";

    // Blocks at the pace of real time, then as fast as the machine runs them while the host
    // freewheels: the reading's patch:Set messages come at most thirty times a second of wall
    // time, each carrying the port's reading of its block.
    for (const auto freewheeling : { false, true })
    {
        SCOPED_TRACE (freewheeling ? "freewheeling" : "real time");
        freeWheel = freewheeling ? 1.0f : 0.0f;
        // 48 real-time blocks take about 48 × 10.7 ms ≈ 0.51 s, while 400 freewheeling blocks may
        // take far less wall time.
        const auto blocks = freewheeling ? 400 : 48;
        const auto start = std::chrono::steady_clock::now();
        int blocksWithMeterMessage = 0;

        for (int b = 0; b < blocks; ++b)
        {
            const auto sets = run (0.5f);
            if (const auto it = sets.find (uriOf ("Gain_20Reduction")); it != sets.end())
            {
                ++blocksWithMeterMessage;
                EXPECT_EQ (it->second, gainReduction);
            }
            if (! freewheeling)
                std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate)));
        }

        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        // Thirty per second plus one for a message at the window's start: for a real-time pass of
        // about 0.51 s that is 30 × 0.51 + 1 ≈ 16.4, so at most 16 messages.
        EXPECT_LE (blocksWithMeterMessage, 30.0 * seconds.count() + 1.0) << "in " << seconds.count() << " s";
        // A floor of 8 in real time shows the reading is sent steadily, not once; while
        // freewheeling one message is enough.
        EXPECT_GE (blocksWithMeterMessage, freewheeling ? 1 : 8) << "in " << seconds.count() << " s";
    }

    EXPECT_GT (gainReduction, 0.3f);
    freeWheel = 0.0f;

    // 400 silent blocks are about 4.3 s of audio at 48 kHz.
    for (int b = 0; b < 400; ++b)
        run (0.0f);
    EXPECT_LT (gainReduction, 0.2f) << "and falls back in silence";
}

TEST_F (BareLv2Host, AnswersPatchGetWithEveryCurrentValue)
{
    run (0.0f, [this] { writeSet ("Gain", 0.8f); });
    const auto unasked = run (0.0f);
    EXPECT_EQ (unasked.count (uriOf ("Gain")), 0u) << "only changes are sent unasked";

    // The answer holds all five settings plus the meter, Gain at the value set and the meter at 0
    // after nothing but silence.
    const auto answer = run (0.0f, [this] { writeGet(); });
    const std::map<std::string, float> expected { { uriOf ("Gain"), 0.8f },    { uriOf ("PeakRedc"), 0.0f }, { uriOf ("Power"), 1.0f },
                                                  { uriOf ("Mode"), 0.0f },    { uriOf ("VULevel"), 1.0f },
                                                  { uriOf ("Gain_20Reduction"), 0.0f } };
    EXPECT_EQ (answer, expected);
}

TEST_F (BareLv2Host, TellsTheHostEveryValueAfterInstantiationARestoreAndAProgramChange)
{
    const std::map<std::string, float> defaults { { uriOf ("Power"), 1.0f }, { uriOf ("Gain"), 0.235f }, { uriOf ("PeakRedc"), 0.0f },
                                                  { uriOf ("Mode"), 0.0f },  { uriOf ("VULevel"), 1.0f } };
    const auto first = run (0.0f);
    EXPECT_EQ (settingsIn (first), defaults) << "unasked, on the first run";
    EXPECT_EQ (first.count (uriOf ("Gain_20Reduction")), 1u);

    // Saved before any change, so the state holds the defaults.
    auto saved = save();
    run (0.0f, [this] {
        writeSet ("Gain", 0.8f);
        writeSet ("Mode", 1.0f);
    });
    EXPECT_EQ (run (0.0f).count (uriOf ("Gain")), 0u) << "nothing more until something happens";

    // A restore makes the next block report every setting again at the restored values, and the
    // block after that is quiet.
    restore (saved);
    EXPECT_EQ (settingsIn (run (0.0f)), defaults) << "after a restore";
    EXPECT_EQ (run (0.0f).count (uriOf ("Gain")), 0u);

    loadProgram (6);
    const std::map<std::string, float> squished { { uriOf ("Power"), 1.0f }, { uriOf ("Gain"), 0.88f }, { uriOf ("PeakRedc"), 1.0f },
                                                  { uriOf ("Mode"), 1.0f },  { uriOf ("VULevel"), 1.0f } };
    EXPECT_EQ (settingsIn (run (0.0f)), squished) << "after a program change";
}

juce::String dspTtl()
{
    return juce::File (ORVELLE_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
}

// The statement of the TTL that starts with `subject` (at a line's start), up to its closing dot.
juce::String statementOf (const juce::String& ttl, const juce::String& subject)
{
    // The subject must stand alone on its line: "\nplug:Gain\n" cannot match the line
    // "plug:Gain_20Reduction", where no newline follows "Gain"; the statement runs up to the first
    // " .\n", which is dropped, and an absent subject gives an empty string.
    const auto start = ttl.indexOf ("\n" + subject + "\n");
    if (start < 0)
        return {};
    return ttl.substring (start).upToFirstOccurrenceOf (" .\n", false, false);
}

TEST (Lv2Bundle, DescribesTheMeterPortTheMakerAndTheClass)
{
    const auto ttl = dspTtl();
    EXPECT_TRUE (ttl.contains ("lv2:symbol \"meter_Gain_Reduction\""));
    // 9 is gainReductionOut's place in the Port enum, the tenth port.
    EXPECT_TRUE (ttl.contains ("lv2:index 9 ;"));
    EXPECT_TRUE (ttl.contains ("foaf:mbox <mailto:"));
    EXPECT_FALSE (ttl.contains ("foaf:mbox <>"));
    EXPECT_TRUE (ttl.contains ("\ta lv2:CompressorPlugin ;\n"));
}

TEST (Lv2Bundle, DeclaresTheMeterReadOnlyAndTheChoicesWithTheirLabels)
{
    const auto ttl = dspTtl();
    const auto listed = [&ttl] (const char* header)
    {
        // Takes the text after the first occurrence of header up to the next semicolon, splits it
        // on spaces, commas, tabs and newlines and sorts it case-sensitively, so the order the TTL
        // lists them in does not matter.
        const auto list = ttl.fromFirstOccurrenceOf (header, false, false).upToFirstOccurrenceOf (";", false, false);
        auto tokens = juce::StringArray::fromTokens (list, " ,\t\n", "");
        tokens.removeEmptyStrings();
        tokens.sort (false);
        std::vector<std::string> properties;
        for (const auto& token : tokens)
            properties.push_back (token.toStdString());
        return properties;
    };
    const std::vector<std::string> settings { "plug:Gain", "plug:Mode", "plug:PeakRedc", "plug:Power", "plug:VULevel" };
    // writable lists the five settings; readable adds the meter, which may be read but not
    // written.
    EXPECT_EQ (listed ("patch:writable"), settings);
    EXPECT_EQ (listed ("patch:readable"),
               (std::vector<std::string> { "plug:Gain", "plug:Gain_20Reduction", "plug:Mode", "plug:PeakRedc", "plug:Power", "plug:VULevel" }));

    const std::map<juce::String, juce::StringArray> choices { { "Power", { "Off", "On" } },
                                                             { "Mode", { "Compress", "Limit" } },
                                                             { "VULevel", { "Output", "GainRed", "Input" } } };
    for (const auto& [setting, labels] : choices)
    {
        SCOPED_TRACE (setting);
        const auto statement = statementOf (ttl, "plug:" + setting);
        EXPECT_TRUE (statement.contains ("rdfs:range atom:Int ;"));
        EXPECT_TRUE (statement.contains ("lv2:enumeration"));
        EXPECT_TRUE (statement.contains ("lv2:minimum 0 ;"));
        // maximum is the last label's index: 1 for Power and Mode, 2 for VULevel.
        EXPECT_TRUE (statement.contains ("lv2:maximum " + juce::String (labels.size() - 1)));
        for (int i = 0; i < labels.size(); ++i)
            EXPECT_TRUE (statement.contains ("rdfs:label \"" + labels[i] + "\" ;\n\t\trdf:value " + juce::String (i) + " ;")) << labels[i];
    }

    EXPECT_TRUE (statementOf (ttl, "plug:Gain").contains ("rdfs:range atom:Float ;"));
    EXPECT_TRUE (statementOf (ttl, "plug:Gain_20Reduction").contains ("rdfs:range atom:Float ;"));
}
} // namespace
