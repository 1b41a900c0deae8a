-- One half of a session round trip of Orvelle in Ardour 7, headless (run through
-- ardour-session.sh, which prepares the throw-away HOME and runs both halves).
--
-- ORVELLE_STEP=save:   a new session with a stereo track playing the check signal into
--                      Orvelle; "Voice" picked from Ardour's presets, then GAIN 7.30,
--                      PEAK REDUCTION 6.00 and the meter on OUT; an export; the session saved.
-- ORVELLE_STEP=reopen: the saved session loaded in a fresh process, then the same export.
-- ORVELLE_STEP=voice:  a new session with "Voice" picked after Orvelle is inserted, exported.
-- ORVELLE_STEP=fresh:  a new session where "Voice" is picked before Orvelle is inserted (as
--                      Ardour's favourite presets do), then the same export.
--
-- Each step prints "values Power=... Gain=..." (the VST3's, normalised, as the plug-in reports
-- them; "values unreadable" for the LV2), "mismatch ..." where the VST3's values are not the
-- ones just set, and ends with "done". Other settings come from the environment:
--   ORVELLE_FORMAT  lv2 | vst3
--   ORVELLE_SESSION folder of the session (the export lands in ORVELLE_EXPORT)
--   ORVELLE_EXPORT  folder for before.wav and after.wav
--   ORVELLE_SECONDS length of the export (default 3)

local function say (...) print (...) io.stdout:flush () end
local function env (name, default) local v = os.getenv (name) if v == nil or v == "" then return default end return v end

local step     = env ("ORVELLE_STEP", "save")
local format   = env ("ORVELLE_FORMAT", "vst3")
local folder   = env ("ORVELLE_SESSION", "/tmp/orvelle-session")
local seconds  = tonumber (env ("ORVELLE_SECONDS", "3"))
local rate     = 48000
local lv2Uri   = "https://kelvaro.example/plugins/orvelle"
local vst3Uid  = "ABCDEF019182FAEB4B656C764F72766C"
local exportPreset = "5e1f0c3a-7d2b-4c1e-9a6f-0c0ffee0a001" -- ardour-session.preset: 32-bit float WAV
local propertyAutomation = 8 -- ARDOUR::PluginPropertyAutomation; Ardour 7's Lua does not name it
local names = { "Power", "Gain", "PeakRedc", "Mode", "VULevel" }

-- The edits after the preset, normalised (VULevel 0 is the meter's OUT position).
local edits = { Gain = 0.73, PeakRedc = 0.60, VULevel = 0.0 }
-- "Voice" as the plug-in's program table holds it.
local voiceValues = { Power = 1.0, Gain = 0.67, PeakRedc = 0.65, Mode = 1.0, VULevel = 0.5 }

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "the dummy backend is hidden: see ardour-session.sh")

-- the host's control for an LV2 patch property, found by the tail of its URI
local function property_control (proc, name)
	for urid = 1, 4000 do
		local ac = proc:to_automatable ():automation_control (Evoral.Parameter (propertyAutomation, 0, urid), false)
		if not ac:isnil () and ac:name () == "property-" .. lv2Uri .. ":" .. name then return ac end
	end
	return nil
end

-- the index of the VST3 control labelled `label`, as LuaAPI's processor calls count them
local function control_index (plugin, label)
	local n = 0
	for i = 0, plugin:parameter_count () - 1 do
		local port, refs = plugin:nth_parameter (i, true)
		if not refs[2] then break end
		if plugin:parameter_label (port) == label then return n end
		n = n + 1
	end
	return nil
end

local function find_setting (proc, name)
	if format == "lv2" then
		local ac = assert (property_control (proc, name), "no property control for " .. name)
		return {
			get = function () return ac:get_value () end,
			set = function (v) ac:set_value (v, PBD.GroupControlDisposition.NoGroup) end,
		}
	end
	local index = assert (control_index (proc:to_insert ():plugin (0), name), "no control " .. name)
	return {
		get = function () return ARDOUR.LuaAPI.get_processor_param (proc, index, true) end,
		set = function (v) ARDOUR.LuaAPI.set_processor_param (proc, index, v) end,
	}
end

-- Reads and writes one setting whatever the format: the VST3 normalised, the LV2 as its
-- plain value (VULevel is then the choice's number).
local settings = {}
local function setting (proc, name)
	if not settings[name] then settings[name] = find_setting (proc, name) end
	return settings[name]
end

local function report (proc)
	if format == "lv2" then
		-- Ardour 7 keeps an LV2's own patch:Set messages to itself: its controls hold what the
		-- host last sent, not the plug-in's values. The export then speaks for them.
		say ("values unreadable")
		return
	end
	local parts = {}
	for _, name in ipairs (names) do
		parts[#parts + 1] = string.format ("%s=%.6f", name, setting (proc, name).get ())
	end
	say ("values " .. table.concat (parts, " "))
end

-- Without this the round trip could pass with nothing set at all: the VST3's values must be
-- the ones just asked for (the LV2's exports are compared by ardour-session.sh instead).
local function expect (proc, wanted, what)
	if format == "lv2" then return end
	for name, value in pairs (wanted) do
		local actual = setting (proc, name).get ()
		if math.abs (actual - value) > 0.002 then
			say (string.format ("mismatch %s: %s is %.6f, expected %.6f", what, name, actual, value))
		end
	end
end

local function export (name)
	local e = Session:simple_export ()
	assert (e:set_preset (exportPreset), "the export preset is missing: see ardour-session.sh")
	e:set_folder (env ("ORVELLE_EXPORT", folder))
	e:set_name (name)
	e:set_range (0, seconds * rate)
	assert (e:run_export (), "export failed")
	say ("exported " .. name)
end

-- Lets the engine run a while, so that whatever the host or the plug-in still has to send
-- arrives before anything is read.
local function settle () ARDOUR.LuaAPI.usleep (1000000) end

-- A new session with the check signal on a track; Orvelle inserted after it, with "Voice"
-- loaded before the insertion when `voiceFirst`, after it otherwise.
local function new_session_with_orvelle (sessionFolder, voiceFirst)
	assert (create_session (sessionFolder, "roundtrip", rate), "no session")
	local track = Session:new_audio_track (2, 2, nil, 1, "check", ARDOUR.PresentationInfo.max_order,
	                                       ARDOUR.TrackMode.Normal, true):front ()
	local signal = ARDOUR.LuaAPI.new_plugin (Session, "Orvelle check signal", ARDOUR.PluginType.Lua, "")
	assert (not signal:isnil (), "the check signal is missing: see ardour-session.sh")
	track:add_processor_by_index (signal, 0, nil, true)

	local proc
	if format == "lv2" then
		proc = ARDOUR.LuaAPI.new_plugin (Session, lv2Uri, ARDOUR.PluginType.LV2, "")
	else
		proc = ARDOUR.LuaAPI.new_plugin (Session, vst3Uid, ARDOUR.PluginType.VST3, "")
	end
	assert (not proc:isnil (), "Orvelle (" .. format .. ") not found: was it scanned?")

	local plugin = proc:to_insert ():plugin (0)
	local voice = plugin:preset_by_label ("Voice")
	assert (voice, "Ardour offers no preset \"Voice\"")
	if voiceFirst then
		assert (plugin:load_preset (voice), "Ardour could not load \"Voice\"")
		track:add_processor_by_index (proc, 1, nil, true)
	else
		track:add_processor_by_index (proc, 1, nil, true)
		settle ()
		assert (plugin:load_preset (voice), "Ardour could not load \"Voice\"")
	end
	settle ()
	say ("after the preset:")
	report (proc)
	expect (proc, voiceValues, "after the preset")
	return proc
end

if step == "save" then
	local proc = new_session_with_orvelle (folder, false)
	for name, value in pairs (edits) do setting (proc, name).set (value) end
	settle ()
	report (proc)
	expect (proc, edits, "after the edits")
	export ("before")
	assert (Session:save_state ("", false, false, false, false, false) == 0, "the session was not saved")
elseif step == "voice" or step == "fresh" then
	-- Each in a process of its own: an export carries the compressor's memory of what played
	-- before it, so the one at "Voice" must not precede the edits' export in the same session.
	new_session_with_orvelle (folder .. "-" .. step, step == "fresh")
	export (step)
else
	assert (load_session (folder, "roundtrip"), "the session did not load")
	local track = assert (Session:route_by_name ("check"), "no track")
	local proc = track:nth_plugin (1)
	assert (not proc:isnil (), "Orvelle is missing from the reopened session")
	-- As long as the instance played before the first export, so both start from the same rest.
	settle () settle () settle ()
	report (proc)
	export ("after")
end
say ("done")
