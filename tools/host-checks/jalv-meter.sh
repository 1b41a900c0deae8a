#!/bin/sh
# Runs Orvelle's LV2 in jalv on a private dummy JACK server, feeds it a near-continuous
# 1 kHz tone (jack_metro: a 490 ms burst every 500 ms, peak -3 dBFS by default) and
# prints the plug-in's control outputs. jalv's console sets control ports only, and Gain and
# PeakRedc are patch properties, so they arrive as a saved state (jalv -l) holding the
# plug-in's own state blob, written here the way the plug-in writes it.
#
#   tools/host-checks/jalv-meter.sh path/to/Orvelle.lv2 [seconds]
#
# Needs: apt-get install jalv jackd2. A throw-away HOME holds only the given bundle.
# Settings: ORVELLE_AMPLITUDE (0.708), ORVELLE_GAIN (0.8), ORVELLE_PEAKREDC (1.0);
# ORVELLE_JALV_DUMP=1 also dumps the atom messages between jalv and the plug-in (jalv -d).
set -eu

bundle=${1:?usage: $0 path/to/Orvelle.lv2 [seconds]}
seconds=${2:-4}
uri=https://kelvaro.example/plugins/orvelle
work=$(mktemp -d /tmp/orvelle-jalv.XXXXXX)
server=orvelle-check-$$
. "$(dirname "$0")/private-jack.sh"

jack_metro -n tone -b 120 -f 1000 -D 490 -a 1 -d 1 -A "${ORVELLE_AMPLITUDE:-0.708}" >/dev/null 2>&1 &
pids="$! $pids"

# The plug-in's state: its parameter XML in JUCE's binary wrapping (magic, length, text),
# in JUCE's own base64 (length, '.', then 6 bits at a time, least significant first).
mkdir -p "$work/state"
python3 - "$work/state" "$uri" "${ORVELLE_GAIN:-0.8}" "${ORVELLE_PEAKREDC:-1.0}" <<'PY'
import struct, sys
folder, uri, gain, peak = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
xml = ('<?xml version="1.0" encoding="UTF-8"?> <OK><PARAM id="Gain" value="%r"/>'
       '<PARAM id="Gain Reduction" value="0.0"/><PARAM id="Mode" value="0.0"/>'
       '<PARAM id="PeakRedc" value="%r"/><PARAM id="Power" value="1.0"/>'
       '<PARAM id="VULevel" value="1.0"/></OK>' % (gain, peak)).encode() + b"\0"
blob = struct.pack("<II", 0x21324356, len(xml) - 1) + xml  # the length leaves out the final NUL
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = int.from_bytes(blob, "little")
text = "%d." % len(blob) + "".join(table[(bits >> (6 * i)) & 63] for i in range(len(blob) * 8 // 6 + 1))
prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n")
with open(folder + "/manifest.ttl", "w") as f:
    f.write(prefixes + "<state.ttl> a pset:Preset ; lv2:appliesTo <%s> ; rdfs:seeAlso <state.ttl> .\n" % uri)
with open(folder + "/state.ttl", "w") as f:
    f.write(prefixes + '<> a pset:Preset ; lv2:appliesTo <%s> ;\n\tstate:state [ <%s:StateString> "%s" ] .\n'
            % (uri, uri, text))
PY

mkfifo "$work/console"
jalv -x -n orvelle -p ${ORVELLE_JALV_DUMP:+-d} -l "$work/state" "$uri" <"$work/console" >"$work/jalv.out" 2>&1 &
pids="$! $pids"
exec 3>"$work/console"  # keeps jalv's console open until the end

for _ in 1 2 3 4 5 6 7 8 9 10; do
    jack_lsp | grep -q '^orvelle:' && jack_lsp | grep -q '^tone:' && break
    sleep 0.5
done
echo "controls" >&3
sleep 0.5
echo "--- jalv ports:"; jack_lsp | grep -e '^orvelle:' -e '^tone:'

echo "monitors" >&3   # before the tone
sleep 0.5
tone=$(jack_lsp | grep '^tone:' | head -n 1)
jack_connect "$tone" orvelle:audio_in_1
jack_connect "$tone" orvelle:audio_in_2
sleep "$seconds"
echo "monitors" >&3   # under the tone
sleep 0.5
jack_disconnect "$tone" orvelle:audio_in_1
jack_disconnect "$tone" orvelle:audio_in_2
sleep 2
echo "monitors" >&3   # after the tone
sleep 0.5
exec 3>&-
sleep 0.5

echo "--- jalv output ('monitors' prints every control output: before, under and 2 s after the tone):"
cat "$work/jalv.out"
