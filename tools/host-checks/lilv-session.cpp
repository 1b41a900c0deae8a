// A bare LV2 host built on lilv, the library through which Ardour, Qtractor and jalv save and
// restore an LV2 plug-in's state. Two halves of a session round trip:
//
//   lilv-session save PLUGIN_URI PRESET_LABEL FOLDER [PROPERTY=VALUE ...]
//     instantiates the plug-in, loads the preset with that label, sets the given properties
//     with patch:Set, asks for every value (patch:Get) and prints the answer, one
//     "saved NAME VALUE" line each, then saves the state into FOLDER as hosts do.
//
//   lilv-session reopen PLUGIN_URI FOLDER
//     instantiates the plug-in, lets it run, restores the state saved in FOLDER and runs it
//     once more without asking anything; prints what the plug-in told the host unasked in that
//     run, one "told NAME VALUE" line each.
//
// PROPERTY and NAME are the tail of a property's URI after the plug-in's URI and a colon. Built
// and run by jalv-session.sh. Exits 2 when something is missing.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 256;
constexpr size_t atomCapacity = 1 << 16;

[[noreturn]] void fail (const std::string& why)
{
    std::fprintf (stderr, "lilv-session: %s\n", why.c_str());
    std::exit (2);
}

struct Urids
{
    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.try_emplace (uri, (LV2_URID) uris.size() + 1);
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct AtomBuffer
{
    LV2_Atom_Sequence* get() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
    std::vector<uint64_t> storage = std::vector<uint64_t> (atomCapacity / sizeof (uint64_t));
};

/** One running instance of the plug-in with every port connected, as a host keeps it. */
class Host
{
public:
    explicit Host (const std::string& uriIn) : pluginUri (uriIn)
    {
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            fail ("no plug-in " + pluginUri);

        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            fail ("the plug-in was not instantiated");

        // Audio and control ports get plain floats, atom ports a sequence.
        LilvNode* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        floats.assign (numPorts, std::vector<float> (blockSize, 0.0f));
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            if (! lilv_port_is_a (plugin, port, atomPort))
                lilv_instance_connect_port (instance, i, floats[i].data());
            else
                lilv_instance_connect_port (instance, i, lilv_port_is_a (plugin, port, inputPort) ? (void*) in.get() : (void*) out.get());
        }
        lilv_node_free (inputPort);
        lilv_node_free (atomPort);

        lv2_atom_forge_init (&forge, &map);
        lilv_instance_activate (instance);
    }

    ~Host()
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        lilv_world_free (world);
    }

    LV2_URID urid (const char* uri) { return urids.map (uri); }

    // One run: `write` forges the messages for the plug-in; returns the values of the
    // patch:Set messages it sent back, by the tail of their property's URI.
    template <typename Write>
    std::map<std::string, float> run (Write&& write)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (in.get()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        write (forge);
        lv2_atom_forge_pop (&forge, &sequence);
        out.get()->atom.type = urid (LV2_ATOM__Chunk);
        out.get()->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));

        lilv_instance_run (instance, blockSize);

        std::map<std::string, float> values;
        LV2_ATOM_SEQUENCE_FOREACH (out.get(), event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (event->body.type != urid (LV2_ATOM__Object) || object->body.otype != urid (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urid (LV2_PATCH__property), &property, urid (LV2_PATCH__value), &value, 0);
            if (property != nullptr && value != nullptr && value->type == urid (LV2_ATOM__Float))
                values[std::string (urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)).substr (pluginUri.size() + 1)]
                    = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return values;
    }

    std::map<std::string, float> run()
    {
        return run ([] (LV2_Atom_Forge&) {});
    }

    void restore (LilvState* state)
    {
        if (state == nullptr)
            fail ("no state to restore");
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
        lilv_state_free (state);
    }

    LilvState* findPreset (const std::string& label)
    {
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* labelUri = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
        LilvState* found = nullptr;
        LILV_FOREACH (nodes, i, presets)
        {
            const LilvNode* node = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world, node);
            LilvNodes* labels = lilv_world_find_nodes (world, node, labelUri, nullptr);
            if (found == nullptr && labels != nullptr && lilv_nodes_size (labels) > 0
                && label == lilv_node_as_string (lilv_nodes_get_first (labels)))
                found = lilv_state_new_from_world (world, &map, node);
            lilv_nodes_free (labels);
        }
        lilv_nodes_free (presets);
        lilv_node_free (labelUri);
        lilv_node_free (presetClass);
        if (found == nullptr)
            fail ("no preset labelled " + label);
        return found;
    }

    LilvState* load (const std::string& folder)
    {
        return lilv_state_new_from_file (world, &map, nullptr, (folder + "/state.ttl").c_str());
    }

    void save (const std::string& folder)
    {
        LilvState* state = lilv_state_new_from_instance (plugin, instance, &map, nullptr, nullptr, nullptr, folder.c_str(), nullptr,
                                                         nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        if (state == nullptr || lilv_state_save (world, &map, &unmap, state, nullptr, folder.c_str(), "state.ttl") != 0)
            fail ("the state was not saved");
        lilv_state_free (state);
    }

    const std::string pluginUri;

private:
    Urids urids;
    LV2_URID_Map map { &urids, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Urids*> (h)->map (uri); } };
    LV2_URID_Unmap unmap { &urids, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<Urids*> (h)->unmap (id); } };
    int32_t maxBlock = (int32_t) blockSize;
    LV2_Options_Option options[2] { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                                      urids.map (LV2_ATOM__Int), &maxBlock },
                                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        optionsFeature { LV2_OPTIONS__options, options }, boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> floats;
    AtomBuffer in, out;
    LV2_Atom_Forge forge {};
};

void print (const char* what, const std::map<std::string, float>& values)
{
    for (const auto& [property, value] : values)
        std::printf ("%s %s %g\n", what, property.c_str(), (double) value);
}

int save (Host& host, const std::string& presetLabel, const std::string& folder, const std::vector<std::string>& edits)
{
    host.run();
    host.restore (host.findPreset (presetLabel));
    host.run();

    host.run ([&] (LV2_Atom_Forge& forge) {
        for (const auto& edit : edits)
        {
            const auto equals = edit.find ('=');
            if (equals == std::string::npos)
                fail ("an edit is PROPERTY=VALUE, not " + edit);
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, host.urid (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, host.urid (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, host.urid ((host.pluginUri + ":" + edit.substr (0, equals)).c_str()));
            lv2_atom_forge_key (&forge, host.urid (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, std::strtof (edit.c_str() + equals + 1, nullptr));
            lv2_atom_forge_pop (&forge, &frame);
        }
    });
    for (int b = 0; b < 20; ++b)
        host.run();

    const auto values = host.run ([&] (LV2_Atom_Forge& forge) {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, host.urid (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &frame);
    });
    print ("saved", values);
    host.save (folder);
    return values.empty() ? 2 : 0;
}

int reopen (Host& host, const std::string& folder)
{
    // The instance has run before the restore, so what it reports next is owed to the restore.
    for (int b = 0; b < 20; ++b)
        host.run();
    host.restore (host.load (folder));
    print ("told", host.run());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "save")
    {
        Host host (args[1]);
        return save (host, args[2], args[3], { args.begin() + 4, args.end() });
    }
    if (args.size() == 3 && args[0] == "reopen")
    {
        Host host (args[1]);
        return reopen (host, args[2]);
    }
    fail ("usage: lilv-session save PLUGIN_URI PRESET_LABEL FOLDER [PROPERTY=VALUE ...]\n"
          "       lilv-session reopen PLUGIN_URI FOLDER");
}
