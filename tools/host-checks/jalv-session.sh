#!/bin/sh
# Does an LV2 host that reopens a saved session show the values the plug-in really has? The
# session is saved the way LV2 hosts save one (through lilv, by lilv-session.cpp, compiled
# here): "Squished" loaded from the bundle's presets, then GAIN 7.30 and the meter on OUT, and
# the state written into a folder. It is reopened twice:
# - by the same bare lilv host, which restores it into a running instance and asks nothing:
#   what it learns is what the plug-in tells it unasked (hosts that never ask, such as Ardour 7
#   without its editor window, rely on exactly that);
# - by jalv.gtk3 (`-l`) with its generic view of the plug-in's properties, under a virtual X
#   display and on a private dummy JACK server; `-d` dumps every message between the two.
# Prints the six values saved and those each host was told; exits 1 when one is missing or
# differs, 2 when the check could not run. With a third argument, saves a picture of jalv's
# generic view there (PNG).
#
#   tools/host-checks/jalv-session.sh path/to/Orvelle.lv2 [seconds [view.png]]
#
# Needs: apt-get install jalv jackd2 xvfb g++ pkg-config liblilv-dev (and x11-apps ffmpeg for
# the picture). A throw-away HOME holds only the given bundle.
set -eu

bundle=${1:?usage: $0 path/to/Orvelle.lv2 [seconds [view.png]]}
seconds=${2:-6}
picture=${3:-}
[ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 2; }
uri=https://kelvaro.example/plugins/orvelle
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/orvelle-jalv-session.XXXXXX)
server=orvelle-session-$$
. "$here/private-jack.sh"

g++ -std=c++17 -O1 -o "$work/lilv-session" "$here/lilv-session.cpp" $(pkg-config --cflags --libs lilv-0) || exit 2
export LV2_PATH=$HOME/.lv2
"$work/lilv-session" save "$uri" Squished "$work/session" Gain=0.73 VULevel=0 >"$work/saved" || exit 2
"$work/lilv-session" reopen "$uri" "$work/session" | sed 's/^told /unasked /' >"$work/unasked" || exit 2

# jalv runs for the given time; the picture is taken just before it is closed.
timeout -k 5 "$((seconds + 30))" xvfb-run -a -s "-screen 0 800x400x24" sh -c '
    jalv.gtk3 -g -d -l "$1" >"$2" 2>&1 &
    jalv=$!
    sleep "$3"
    if [ -n "$4" ]; then xwd -root -silent >"$4" || true; fi
    kill "$jalv"
    wait "$jalv" || true' sh "$work/session" "$work/dump" "$seconds" "${picture:+$work/view.xwd}" || true
grep -q 'patch:Set' "$work/dump" || { echo "jalv reported nothing from the plug-in:" >&2; cat "$work/dump" >&2; exit 2; }
if [ -n "$picture" ] && [ -s "$work/view.xwd" ]; then
    ffmpeg -loglevel error -y -i "$work/view.xwd" "$picture" && echo "jalv's view: $picture"
fi

awk '/patch:property/ { property = $2; sub(/.*:/, "", property); sub(/>.*/, "", property) }
     /patch:value/ && property != "" { value = $2; gsub(/"|\^\^.*|;/, "", value)
                                       if (!(property in seen)) { seen[property] = 1; print "reopened", property, value }
                                       property = "" }' "$work/dump" >"$work/reopened"

echo "saved, as the plug-in reported them before saving:"
sed 's/^saved /  /' "$work/saved"
echo "told unasked to the bare lilv host in its first run after the restore:"
sed 's/^unasked /  /' "$work/unasked"
echo "told to jalv after reopening (the first value of each; jalv asked with $(grep -c 'a patch:Get' "$work/dump") patch:Get):"
sed 's/^reopened /  /' "$work/reopened"

python3 - "$work/saved" "$work/unasked" "$work/reopened" <<'EOF'
import sys

def read(path):
    return {parts[1]: float(parts[2]) for parts in (line.split() for line in open(path)) if len(parts) == 3}

saved = read(sys.argv[1])
# The meter is a reading of the audio, not a setting: it must be reported, whatever its value.
settings = [name for name in saved if name != "Gain_20Reduction"]
ok = bool(saved)
for host, path in (("the bare lilv host", sys.argv[2]), ("jalv", sys.argv[3])):
    told = read(path)
    wrong = sorted({name for name in saved if name not in told}
                   | {name for name in settings if name in told and abs(told[name] - saved[name]) > 1e-6})
    if wrong:
        print(f"{host}: DIFFERENT OR MISSING:", " ".join(wrong))
        ok = False
    else:
        print(f"{host}: all {len(saved)} values told; the {len(settings)} settings equal the saved ones")
sys.exit(0 if ok else 1)
EOF
