-- Where Ardour 7 finds Orvelle's presets: the plug-in list (PluginInfo, what the plug-in
-- selector shows) against a running instance, for the LV2 and the VST3.
-- Run through ardour-presets.sh, which prepares the throw-away HOME.

local function say (...) print (...) io.stdout:flush () end
local lv2Uri  = "https://kelvaro.example/plugins/orvelle"
local vst3Uid = "ABCDEF019182FAEB4B656C764F72766C"
local names   = { "Default", "Bassdrum", "Snare", "Toms", "Voice", "GentleCompression", "Squished" }

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "the dummy backend is hidden: see ardour-presets.sh")
assert (create_session (os.getenv ("ORVELLE_SESSION"), "presets", 48000), "no session")

local function list_presets (when)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.name == "Orvelle" then
			local kind = p.type == ARDOUR.PluginType.VST3 and "VST3" or p.type == ARDOUR.PluginType.LV2 and "LV2" or tostring (p.type)
			local presets = p:get_presets (false)
			say (string.format ("plug-in list (%s) %s: %d presets", when, kind, presets:size ()))
			for r in presets:iter () do say ("    " .. r.label, r.uri, r.user and "user" or "factory") end
		end
	end
end

list_presets ("before any instance")

local track = Session:new_audio_track (2, 2, nil, 1, "t", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
for _, format in ipairs ({ { "LV2", lv2Uri, ARDOUR.PluginType.LV2 }, { "VST3", vst3Uid, ARDOUR.PluginType.VST3 } }) do
	local proc = ARDOUR.LuaAPI.new_plugin (Session, format[2], format[3], "")
	assert (not proc:isnil (), format[1] .. " not found")
	track:add_processor_by_index (proc, -1, nil, true)
	local plugin = proc:to_insert ():plugin (0)
	local found = {}
	for _, name in ipairs (names) do
		local r = plugin:preset_by_label (name)
		found[#found + 1] = r and string.format ("%s=%s(load %s)", name, r.uri, tostring (plugin:load_preset (r))) or (name .. "=none")
	end
	say ("instance " .. format[1] .. ": " .. table.concat (found, " "))
end

list_presets ("after an instance of each")

-- a preset the user saves from the instance lands in ~/.vst3/presets/<vendor>/<name>/
local vst3 = track:nth_plugin (1):to_insert ():plugin (0)
vst3:load_preset (vst3:preset_by_label ("Snare"))
vst3:save_preset ("SavedByUser")
list_presets ("after saving a user preset from the VST3 instance")
