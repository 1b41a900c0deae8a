-- The check signal of ardour-session.sh: a 220 Hz sine (a different phase per channel) that
-- steps between -20 dBFS and -3 dBFS every half second, computed from the transport position,
-- so every export of the same range hears the same samples. Silence while the transport stands.
ardour {
	["type"]    = "dsp",
	name        = "Orvelle check signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Orvelle",
	description = [[A sine stepping between two levels, tied to the transport position]]
}

function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

local rate = 48000
function dsp_init (r) rate = r end

function dsp_run (ins, outs, n_samples)
	local rolling = Session:transport_rolling ()
	local start = Session:transport_sample ()
	for c = 1, #outs do
		local out = outs[c]:array ()
		for s = 1, n_samples do
			if rolling then
				local t = (start + s - 1) / rate
				local level = (math.floor (t * 2) % 2 == 0) and 0.1 or 0.7
				out[s] = level * math.sin (2 * math.pi * 220 * t + c)
			else
				out[s] = 0
			end
		end
	end
end
