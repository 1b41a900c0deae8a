-- Reads the gain-reduction meter of Orvelle in Ardour 7, headless, while a loud sine plays.
--
-- Run through ardour-meter.sh (it prepares a throw-away HOME with the dummy backend
-- enabled). Settings come from the environment:
--   ORVELLE_FORMAT   lv2 | vst3 | none  (none: the sine alone, to measure the input level)
--   ORVELLE_SESSION  folder for the throw-away session
--   ORVELLE_SECONDS  how long to roll (default 4)
--   ORVELLE_LEVEL_DB sine level in dBFS (default -3), ORVELLE_GAIN / ORVELLE_PEAKREDC
--                    normalised settings (default 0.8 / 1.0)
-- Ardour 7 cannot import a file from a headless script, so the track generates its own
-- 1 kHz sine with Ardour's bundled "SinGen" processor placed before the plug-in.

local function say (...) print (...) io.stdout:flush () end
local function env (name, default) local v = os.getenv (name) if v == nil or v == "" then return default end return v end

local format   = env ("ORVELLE_FORMAT", "lv2")
local seconds  = tonumber (env ("ORVELLE_SECONDS", "4"))
local level    = tonumber (env ("ORVELLE_LEVEL_DB", "-3"))
local gain     = tonumber (env ("ORVELLE_GAIN", "0.8"))
local peakRedc = tonumber (env ("ORVELLE_PEAKREDC", "1.0"))
local lv2Uri   = "https://kelvaro.example/plugins/orvelle"
local vst3Uid  = "ABCDEF019182FAEB4B656C764F72766C"
local propertyAutomation = 8 -- ARDOUR::PluginPropertyAutomation; Ardour 7's Lua does not name it

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "the dummy backend is hidden: see ardour-meter.sh")
assert (create_session (env ("ORVELLE_SESSION", "/tmp/orvelle-meter-session"), "meter", 48000), "no session")

local track = Session:new_audio_track (2, 2, nil, 1, "loud", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()

local sine = ARDOUR.LuaAPI.new_plugin (Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert (not sine:isnil (), "SinGen is missing")
track:add_processor_by_index (sine, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (sine, 0, 1000)  -- Hz
ARDOUR.LuaAPI.set_processor_param (sine, 1, level) -- dBFS

-- the n-th control (inputs and outputs counted in port order) whose label is `label`
local function control_index (plugin, label)
	local n = 0
	for i = 0, plugin:parameter_count () - 1 do
		local port, refs = plugin:nth_parameter (i, true) -- Lua gets the bool& back in a table
		if not refs[2] then break end
		if plugin:parameter_label (port) == label then return n end
		n = n + 1
	end
	return nil
end

-- the host's control for an LV2 patch property, found by the tail of its URI
local function property_control (proc, name)
	for urid = 1, 4000 do
		local ac = proc:to_automatable ():automation_control (Evoral.Parameter (propertyAutomation, 0, urid), false)
		if not ac:isnil () and ac:name () == "property-" .. lv2Uri .. ":" .. name then return ac end
	end
	return nil
end

local proc, meterIndex, meterProperty
if format ~= "none" then
	if format == "lv2" then
		proc = ARDOUR.LuaAPI.new_plugin (Session, lv2Uri, ARDOUR.PluginType.LV2, "")
	else
		proc = ARDOUR.LuaAPI.new_plugin (Session, vst3Uid, ARDOUR.PluginType.VST3, "")
	end
	assert (not proc:isnil (), "Orvelle (" .. format .. ") not found: was it scanned?")
	track:add_processor_by_index (proc, 1, nil, true)
	local plugin = proc:to_insert ():plugin (0)

	local controls = {}
	for i = 0, plugin:parameter_count () - 1 do
		local port, refs = plugin:nth_parameter (i, true)
		if not refs[2] then break end
		controls[#controls + 1] = string.format ("%d:%s(port %d,%s)", i, plugin:parameter_label (port), port,
		                                         plugin:parameter_is_output (port) and "out" or "in")
	end
	say ("controls", table.concat (controls, " "))

	meterIndex = control_index (plugin, "Gain Reduction")
	if format == "lv2" then
		-- what Ardour 7 shows for the meter's patch property (it keeps the plug-in's patch:Set to itself)
		meterProperty = property_control (proc, "Gain_20Reduction")
		for name, value in pairs ({ Gain = gain, PeakRedc = peakRedc }) do
			local ac = property_control (proc, name)
			assert (ac, "no property control for " .. name)
			ac:set_value (value, PBD.GroupControlDisposition.NoGroup)
		end
	else
		ARDOUR.LuaAPI.set_processor_param (proc, control_index (plugin, "Gain"), gain)
		ARDOUR.LuaAPI.set_processor_param (proc, control_index (plugin, "PeakRedc"), peakRedc)
	end
	say ("meter control index", meterIndex)
end

local function read_meter ()
	local text = "-"
	if meterIndex then
		text = string.format ("%.4f", ARDOUR.LuaAPI.get_processor_param (proc, meterIndex, true))
	end
	if meterProperty then
		text = text .. string.format (" (property %.4f)", meterProperty:get_value ())
	end
	return text
end

-- the track output's highest peak since the last reading (no meter fall-off)
local function output_peak_db ()
	local meter = track:peak_meter ()
	local db = math.max (meter:meter_level (0, ARDOUR.MeterType.MeterMaxPeak),
	                     meter:meter_level (1, ARDOUR.MeterType.MeterMaxPeak))
	meter:reset_max ()
	return string.format ("%.2f", db)
end

say (string.format ("format=%s sine=1000Hz %.1fdBFS Gain=%.3f PeakRedc=%.3f", format, level, gain, peakRedc))
say ("stopped  meter", read_meter ())
local function roll (from, duration, what)
	for step = 1, math.floor (duration * 4) do
		ARDOUR.LuaAPI.usleep (250000)
		say (string.format ("t=%5.2fs %s meter %s output peak %s dBFS", from + step / 4, what, read_meter (), output_peak_db ()))
	end
end

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
roll (0, seconds, "tone")
sine:deactivate () -- the tone stops at once (the empty track plays silence); the meter should fall back
roll (seconds, 2, "silence")
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
say ("after stop meter", read_meter ())
Session:save_state ("", false, false, false, false, false)
