#!/bin/sh
# Are the keys the host's until the user hands them to Orvelle's panel, inside a real LV2 host?
# Drives the LV2's own panel in jalv.gtk3 with real X mouse and key events (xdotool) on a
# private virtual display with a window manager (openbox), jalv on a private dummy JACK server:
#   1. a click on GAIN, then End, Home and Space (GAIN must stay); a click on POWER's lever, then
#      Space (the click flips it, Space must not flip it back);
#   2. a click on the bottom bar's empty left part, Tab three times (POWER's lamp, its switch,
#      GAIN), then Up (GAIN rises by one step);
#   3. the About card open through a click on the logo, then a click on the bar, Tab, End and
#      Return (no setting may change, the card must stay), then Escape (which must close it);
#   4. GAIN dragged up, then the program the list shows ("Default", its first row) picked in the
#      program list of the bottom bar: the program is loaded again, GAIN back at its value;
#   5. jalv's own shortcut Ctrl+Q (File > Quit) must reach jalv and close it: with no click on the
#      panel, after a click on GAIN, and after a click on the bar and Ctrl+Tab (with which the
#      panel lets go of the keys). The window holding the X keyboard focus is shown for each.
# Every gesture runs in a fresh jalv, so each starts from the factory default. The values are
# those the plug-in itself reports to jalv (`jalv -d` prints every patch:Set it sends, the last
# one of each property being the value it holds); the panel's picture is compared pixel for
# pixel from screenshots of the root window (xwd). With ORVELLE_HANDS_SHOTS set to a folder,
# PNGs of the panel and of the whole screen are kept there (named jalv-*).
#
#   tools/host-checks/jalv-keys.sh [path/to/Orvelle.lv2]
#
# Needs: apt-get install jalv jackd2 xvfb openbox xdotool x11-apps x11-utils ffmpeg python3
# (installed here when missing). A throw-away HOME holds only the given bundle. Exits 1 when a
# check fails, 2 when the check could not run. About two minutes.
set -eu

bundle=${1:-build/product/Orvelle_artefacts/Release/LV2/Orvelle.lv2}
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle (build the Orvelle_LV2 target)" >&2; exit 2; }
bundle=$(realpath "$bundle")
here=$(cd "$(dirname "$0")" && pwd)
# The plug-in's URI: the subject the manifest calls an lv2:Plugin.
uri=$(awk '/^<[^>]*>$/ { subject = $1 } /a lv2:Plugin/ { gsub(/[<>]/, "", subject); print subject; exit }' "$bundle/manifest.ttl")
[ -n "$uri" ] || { echo "no lv2:Plugin in $bundle/manifest.ttl" >&2; exit 2; }

. "$here/x-hands.sh"
needTools jalv.gtk3:jalv jackd:jackd2 jack_lsp:jackd2 stdbuf:coreutils

work=$(mktemp -d /tmp/orvelle-jalv-keys.XXXXXX)
server=orvelle-keys-$$
. "$here/private-jack.sh"
startDisplay
shotPrefix=jalv-

# Starts a fresh jalv.gtk3 showing the plug-in's panel; sets jalv (its process), ex and ey (the
# panel's top left on the screen) and `before` (the settings the plug-in reports at the start).
launch() {
    run=$work/$1
    mkdir -p "$run"
    # Line-buffered, so that the dump can be read while jalv runs.
    stdbuf -oL jalv.gtk3 -d "$uri" >"$run/dump" 2>"$run/jalv.log" &
    jalv=$!
    pids="$jalv $pids"
    win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$jalv" --name . | head -n 1) || {
        echo "jalv showed no window:" >&2
        cat "$run/jalv.log" >&2
        exit 2
    }
    # The panel's own window, somewhere inside jalv's: the one of the panel's size.
    place=
    for _ in $(seq 100); do
        found=$(xwininfo -tree -id "$win" | awk -v size="${panelWidth}x$panelHeight" \
            '$0 ~ " " size "\\+" { print $1, $NF; exit }')
        panelWindow=${found%% *}
        place=${found#* }
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$place" ] || { echo "no ${panelWidth}x$panelHeight panel in jalv's window:" >&2; xwininfo -tree -id "$win" >&2; exit 2; }
    ex=$(echo "$place" | cut -d+ -f2)
    ey=$(echo "$place" | cut -d+ -f3)
    # The plug-in answers jalv's patch:Get with every value.
    for _ in $(seq 100); do
        [ -n "$(told VULevel)" ] && break
        sleep 0.1
    done
    sleep 1.5 # the first paint
    before=$(settings)
}

# Closes jalv as a desktop's session would (SIGTERM: jalv leaves its loop and closes the
# plug-in) unless it is gone already; a jalv that crashed or failed on its way out fails the run.
finish() {
    if kill -0 "$jalv" 2>/dev/null; then
        kill "$jalv"
        for _ in $(seq 100); do kill -0 "$jalv" 2>/dev/null || break; sleep 0.1; done
    fi
    status=0
    wait "$jalv" 2>/dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL  jalv closed with exit status $status"
        failures=$((failures + 1))
    fi
}

# The last value the plug-in reported to jalv for a property (empty when none yet).
told() {
    awk -v property=":$1>" '/^## / { fromPlugin = /Plugin => UI/ }
        fromPlugin && index($0, property) { found = 1; next }
        fromPlugin && found && /patch:value/ { value = $2; gsub(/"|\^\^.*/, "", value); found = 0 }
        END { print value }' "$run/dump"
}

# The plug-in's five settings as it last reported them (the meter, a reading, left out).
settings() {
    for name in Power Gain PeakRedc Mode VULevel; do printf '%s=%s ' "$name" "$(told "$name")"; done
}

echo "jalv $(dpkg-query -W -f '${Version}' jalv 2>/dev/null || true) with $uri from $bundle"

echo "--- 1. a click on GAIN, then End, Home and Space; a click on POWER's lever, then Space"
launch clicked
echo "at the start: $before"
xdotool mousemove $((ex + gainX)) $((ey + gainY)) click 1
sleep 0.3
for k in End Home space; do
    xdotool key "$k"
    sleep 0.2
done
sleep 0.3
keyed=$(settings)
xdotool mousemove $((ex + 165)) $((ey + 120)) click 1
sleep 0.5
lever=$(told Power)
xdotool key space
sleep 0.5
spaced=$(told Power)
echo "after the keys on GAIN: $keyed"
echo "POWER after the click on its lever: $lever, after Space: $spaced"
check "End, Home and Space after a click on GAIN change nothing" 'v["same"] == 1' \
    same="$([ "$keyed" = "$before" ] && echo 1 || echo 0)"
check "Space after a click on POWER's lever leaves it where the click put it (off)" \
    'v["lever"] == 0 and v["spaced"] == 0' lever="$lever" spaced="$spaced"
finish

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
sleep 0.5
after=$(settings)
finish
echo "at the start: $before"
echo "after Up: $after"
python3 - "$before" "$after" <<'PY' >"$run/figures"
import sys
before, after = (dict(pair.split("=") for pair in text.split()) for text in sys.argv[1:3])
print("g0=%s g=%s others=%d" % (before["Gain"], after["Gain"],
      all(after[k] == before[k] for k in before if k != "Gain")))
PY
# shellcheck disable=SC2046 # the figures are words
check "Up raises the knob Tab reached (GAIN) by a step of 0.01, nothing else moves" \
    'abs(v["g"] - v["g0"] - 0.01) < 1e-4 and v["others"] == 1' $(cat "$run/figures")

echo "--- 3. the About card open: a click on the bar, Tab, End, Return, then Escape"
launch about
aboutCardThenKeys
after=$(settings)
xdotool key Escape
sleep 1
shot closed
card=$(differing panel card)
closed=$(differing panel closed)
echo "after the keys: $after"
echo "panel pixels differing from the panel before: $card with the card open, $closed after Escape"
check "the card stayed open through the click and the keys, and no setting changed" \
    'v["card"] > 10000 and v["same"] == 1' card="$card" same="$([ "$after" = "$before" ] && echo 1 || echo 0)"
check "Escape closed the card: the panel shows as before it opened" 'v["closed"] == 0' closed="$closed"
finish

echo "--- 4. GAIN dragged up, then the program the list shows picked from the list"
launch program
drag 1 $gainX $gainY 0 -60
moved=$(told Gain)
xdotool mousemove $((ex + 493)) $((ey + 265)) click 1
sleep 1
shot list-open
# The list is a window of its own, one row per program, the shown program ticked in the first.
menu=$(xwininfo -root -tree | awk '/"menu"/ { split($(NF - 1), g, /[x+]/); print g[1], g[2], $NF; exit }')
[ -n "$menu" ] || { echo "the program list did not open" >&2; exit 1; }
read -r menuWidth menuHeight menuPlace <<EOF
$menu
EOF
menuX=$(echo "$menuPlace" | cut -d+ -f2)
menuY=$(echo "$menuPlace" | cut -d+ -f3)
echo "the list: ${menuWidth}x$menuHeight at $menuX,$menuY"
xdotool mousemove $((menuX + menuWidth / 2)) $((menuY + menuHeight / 14))
sleep 0.3
xdotool click 1
sleep 1.5 # the list fades out
shot picked
after=$(settings)
finish
echo "at the start: $before"
echo "GAIN after the drag: $moved"
echo "after the pick: $after"
check "the drag moved GAIN, and picking the shown program brought every setting back to it" \
    'v["moved"] > v["g0"] + 0.1 and v["same"] == 1' moved="$moved" g0="$(echo "$before" | sed 's/.*Gain=\([^ ]*\).*/\1/')" \
    same="$([ "$after" = "$before" ] && echo 1 || echo 0)"

echo "--- 5. Ctrl+Q, jalv's shortcut for File > Quit: with no click, after a click on GAIN, after a click on the bar and Ctrl+Tab"
# Which window holds the X keyboard focus: jalv's own (GTK's focus window inside its top level)
# or the panel's.
focusOwner() {
    focused=$(printf '0x%x' "$(xdotool getwindowfocus -f)")
    if [ "$focused" = "$panelWindow" ] || xwininfo -tree -id "$panelWindow" | grep -q "^ *$focused "; then
        echo "the panel's window ($focused)"
    else
        echo "jalv's window ($focused)"
    fi
}
for case in none gain ctrltab; do
    launch "quit-$case"
    case $case in
    gain)
        xdotool mousemove $((ex + gainX)) $((ey + gainY)) click 1
        what="after a click on GAIN" ;;
    ctrltab)
        xdotool mousemove $((ex + 300)) $((ey + 270)) click 1
        sleep 0.3
        xdotool key ctrl+Tab
        what="after a click on the bar and Ctrl+Tab" ;;
    *)
        what="with no click on the panel" ;;
    esac
    sleep 0.3
    owner=$(focusOwner)
    xdotool key ctrl+q
    for _ in $(seq 50); do kill -0 "$jalv" 2>/dev/null || break; sleep 0.1; done
    quit=1
    kill -0 "$jalv" 2>/dev/null && quit=0
    echo "$what the keyboard focus is on $owner"
    finish
    check "Ctrl+Q $what reaches jalv, which closes" 'v["quit"] == 1' quit="$quit"
done

echo "--- $failures failed"
[ "$failures" -eq 0 ]
