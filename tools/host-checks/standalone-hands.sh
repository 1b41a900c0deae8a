#!/bin/sh
# Drives Orvelle's standalone with real X mouse and key events (xdotool) on a private virtual
# display and prints what each gesture did to the parameters:
#   1. a plain 60-pixel drag up on GAIN, and the same drag with Shift held (the fine drag
#      should move the knob a fifth as far);
#   2. a click on the bottom bar's empty left part, Tab to GAIN, then Up;
#   3. a right-button drag on GAIN, then Escape for the settings menu its release opens
#      (neither the picture nor the parameter may change);
#   4. "Squished" chosen with the mouse in the program list of the bottom bar;
#   5. the keys stay the host's after a click: a click on GAIN, then End, Home and Space; a
#      click on POWER's lever, then Space (the click flips it, Space must not flip it back);
#   6. the About card holds what lies beneath it: with the card open, a click on the bar, Tab,
#      End and Return, then Escape (which must close the card).
# Every gesture runs in a fresh standalone with its own throw-away HOME, so each starts from the
# factory default. The values are read from what the standalone itself saved when its window's
# close button was clicked (its settings file holds the plug-in's state); the panel's picture is
# compared pixel for pixel from screenshots of the root window (xwd).
#
#   tools/host-checks/standalone-hands.sh [path/to/Standalone/Orvelle]
#
# The display runs a window manager (openbox), so the window takes the keyboard focus as it does
# on a desktop.
#
# Needs: apt-get install xvfb openbox xdotool x11-apps ffmpeg (installed here when missing). There
# is no sound card: the standalone runs without an audio device, which leaves the needle at rest.
# Exits non-zero when a check fails.
set -eu

app=${1:-build/product/Orvelle_artefacts/Release/Standalone/Orvelle}
[ -x "$app" ] || { echo "no standalone at $app (build the Orvelle_Standalone target)" >&2; exit 2; }
app=$(realpath "$app")

. "$(dirname "$0")/x-hands.sh"
needTools

work=$(mktemp -d /tmp/orvelle-hands.XXXXXX)
pids=
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT
startDisplay

# How long to wait for a standalone's window (seconds).
windowWait=${ORVELLE_WINDOW_WAIT:-120}

# Starts a fresh standalone and sets win, ex, ey (the panel's top left on the screen) and the
# close button's place.
launch() {
    run=$work/$1
    mkdir -p "$run/home"
    HOME=$run/home "$app" >"$run/app.log" 2>&1 &
    standalone=$!
    # On a busy machine the window can take a long while to show.
    win=$(timeout "$windowWait" xdotool search --sync --onlyvisible --pid "$standalone" --name Orvelle | head -n 1) || true
    if [ -z "$win" ]; then
        echo "$1: the standalone's window did not show within $windowWait s; its output:" >&2
        cat "$run/app.log" >&2 || true
        kill "$standalone" 2>/dev/null || true
        exit 2
    fi
    # The window first shows at a placeholder size, then takes the panel's.
    WIDTH=0
    for _ in $(seq 600); do
        eval "$(xdotool getwindowgeometry --shell "$win" || echo WIDTH=0)"
        [ "$WIDTH" -gt "$panelWidth" ] && break
        sleep 0.1
    done
    if [ "$WIDTH" -le "$panelWidth" ]; then
        echo "$1: the standalone's window never took the panel's size (width $WIDTH)" >&2
        kill "$standalone" 2>/dev/null || true
        exit 2
    fi
    # The panel sits at the bottom of the window, inside its one-pixel border, below the title
    # bar and the framework's "input muted" notice.
    border=$(((WIDTH - panelWidth) / 2))
    ex=$((X + border))
    ey=$((Y + HEIGHT - border - panelHeight))
    closeX=$((X + WIDTH - 16))
    closeY=$((Y + 13))
    sleep 1.5 # the first paint
}

# Clicks the window's close button (the standalone saves its state) and waits for it to quit.
quit() {
    xdotool mousemove "$closeX" "$closeY" click 1
    # Saving can take a while on a busy machine.
    for _ in $(seq 300); do kill -0 "$standalone" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$standalone" 2>/dev/null; then
        echo "the standalone did not quit" >&2
        kill "$standalone"
    fi
    wait "$standalone" || true
}

# Prints the saved parameters as "Name=value" lines (normalised values, as the state holds them).
saved() {
    python3 - "$run/home" <<'PY'
import pathlib, re, sys, xml.etree.ElementTree as ET
files = list(pathlib.Path(sys.argv[1]).rglob("*.settings"))
if not files:
    sys.exit("no settings file was saved")
root = ET.parse(files[0]).getroot()
text = next(v.get("val") for v in root.iter("VALUE") if v.get("name") == "filterState")
# The framework's own base64: the byte count, '.', then 6 bits a character, least significant first.
count, chars = text.split(".", 1)
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
bits = sum(table.index(c) << (6 * i) for i, c in enumerate(chars))
blob = (bits & ((1 << (8 * int(count))) - 1)).to_bytes(int(count), "little")
for name, value in re.findall(rb'<PARAM id="([^"]+)" value="([^"]+)"', blob):
    print("%s=%s" % (name.decode(), value.decode()))
PY
}

value() { saved | sed -n "s/^$1=//p"; }

echo "--- factory default"
launch default
quit
defaults=$(saved)
echo "$defaults" | tr '\n' ' '; echo
gain0=$(value Gain)
peak0=$(value PeakRedc)

echo "--- 1. a 60-pixel drag up on GAIN, plain and with Shift"
launch plain
drag 1 $gainX $gainY 0 -60
quit
plain=$(value Gain)
launch fine
drag 1 $gainX $gainY 0 -60 shift
quit
fine=$(value Gain)
echo "Gain: default $gain0, after the plain drag $plain, after the Shift drag $fine"
ratio=$(python3 -c "print('%.3f' % (($plain - $gain0) / ($fine - $gain0)))")
echo "plain move / Shift move = $ratio"
check "a Shift drag moves GAIN a fifth as far as a plain drag" 'abs(v["r"] - 5) < 0.25 and v["p"] > v["d"]' \
    r="$ratio" p="$plain" d="$gain0"

echo "--- 2. a click on the bar's empty left part, Tab three times (POWER's lamp, its switch, GAIN), then Up"
launch keys
xdotool mousemove $((ex + 300)) $((ey + 270)) click 1
sleep 0.3
for _ in 1 2 3; do
    xdotool key Tab
    sleep 0.2
done
shot focused
xdotool key Up
sleep 0.3
quit
keyed=$(value Gain)
echo "after Up: $(saved | tr '\n' ' ')"
check "Up raises the knob Tab reached (GAIN) by a step of 0.01, nothing else moves" \
    'abs(v["k"] - v["d"] - 0.01) < 1e-4 and v["p"] == v["p0"] and v["power"] == 1' \
    k="$keyed" d="$gain0" p="$(value PeakRedc)" p0="$peak0" power="$(value Power)"

echo "--- 3. a right-button drag on GAIN"
launch right
xdotool mousemove $((ex + 466)) $((ey + 275))
sleep 1
shot before
drag 3 $gainX $gainY 0 -60
# The release opens the settings menu; Escape closes it untouched.
xdotool key Escape
sleep 0.3
xdotool mousemove $((ex + 466)) $((ey + 275))
sleep 1.5 # the readout goes 0.7 s after the hand leaves
shot after
quit
righted=$(value Gain)
# Pixels whose colour moved by more than a rounding step, and by one at most (a repaint of a
# control's own area can round its edge's blend one step differently).
read -r changed nudged <<EOF
$(python3 -c "
a = open('$work/right/before.rgb', 'rb').read(); b = open('$work/right/after.rgb', 'rb').read()
d = [max(abs(x - y) for x, y in zip(a[i:i + 3], b[i:i + 3])) for i in range(0, len(a), 3)]
print(sum(1 for x in d if x > 2), sum(1 for x in d if 0 < x <= 2))")
EOF
echo "Gain: default $gain0, after the right drag $righted"
echo "panel pixels changed: $changed of $((panelWidth * panelHeight)) (besides $nudged off by a rounding step)"
check "a right drag changes neither GAIN nor the picture" 'v["g"] == v["d"] and v["changed"] == 0' \
    g="$righted" d="$gain0" changed="$changed"

echo "--- 4. Squished from the program list"
launch program
xdotool mousemove $((ex + 493)) $((ey + 265)) click 1
sleep 1
shot list-open
# The list opens below the box, one row per program, Squished the last of seven: its rows
# are found from where the list ends on the screen (the bare root window below is black).
listEnd=$(ffmpeg -loglevel error -i "$run/list-open.xwd" -vf "crop=1:1024-$ey-276:$ex+493:$ey+276" \
    -f rawvideo -pix_fmt gray - | python3 -c "
import sys
column = sys.stdin.buffer.read()
print(next((i for i, c in enumerate(column) if c == 0), len(column)))")
echo "the open list runs $listEnd pixels below the box"
xdotool mousemove $((ex + 493)) $((ey + 276 + listEnd * 13 / 14))
sleep 0.3
xdotool click 1
sleep 1
shot squished
quit
echo "after choosing: $(saved | tr '\n' ' ')"
check "Squished sets GAIN to 0.88 and PEAK REDUCTION to 1.0" \
    'abs(v["g"] - 0.88) < 1e-4 and abs(v["p"] - 1.0) < 1e-4' g="$(value Gain)" p="$(value PeakRedc)"

echo "--- 5. a click on GAIN, then End, Home and Space; a click on POWER's lever, then Space"
launch clicked
xdotool mousemove $((ex + gainX)) $((ey + gainY)) click 1
sleep 0.3
for k in End Home space; do
    xdotool key "$k"
    sleep 0.2
done
xdotool mousemove $((ex + 165)) $((ey + 120)) click 1
sleep 0.3
xdotool key space
sleep 0.3
quit
echo "after the clicks and keys: $(saved | tr '\n' ' ')"
check "End, Home and Space after a click on GAIN leave GAIN where it was" 'v["g"] == v["d"]' g="$(value Gain)" d="$gain0"
check "Space after a click on POWER's lever leaves it where the click put it (off)" 'v["power"] == 0' power="$(value Power)"

echo "--- 6. the About card open: a click on the bar, Tab, End, Return, then Escape"
launch about
aboutCardThenKeys
xdotool key Escape
sleep 1
shot closed
quit
echo "after the keys: $(saved | tr '\n' ' ')"
card=$(differing panel card)
closed=$(differing panel closed)
echo "panel pixels differing from the panel before: $card with the card open, $closed after Escape"
unchanged=0
[ "$(saved)" = "$defaults" ] && unchanged=1
check "the card stayed open through the click and the keys, and no setting changed" \
    'v["card"] > 10000 and v["unchanged"] == 1' card="$card" unchanged="$unchanged"
check "Escape closed the card: the panel shows as before it opened" 'v["closed"] == 0' closed="$closed"

echo "--- $failures failed"
[ "$failures" -eq 0 ]
