# Sourced by the checks that drive Orvelle's panel with real X mouse and key events. Gives
#   needTools [COMMAND:PACKAGE ...]  installs from Debian what the hands and the caller need;
#   startDisplay                     a private virtual display (Xvfb) with a window manager
#   aboutCardThenKeys                the About card opened, then a click on the bar, Tab, End, Return
#                                    (openbox) on it, so that windows take the keyboard focus as
#                                    they do on a desktop; needs `work` (a fresh folder) and
#                                    `pids` (stopped by the caller's exit trap) and adds to them;
# and the hands: drag, shot, differing and check, which use `ex` and `ey` (the panel's top left
# on the screen) and `run` (the folder of the current gesture's files), set by the caller.

needTools() {
    missing=
    for tool in Xvfb:xvfb openbox:openbox xprop:x11-utils xwininfo:x11-utils xdotool:xdotool xwd:x11-apps \
        ffmpeg:ffmpeg python3:python3 "$@"; do
        command -v "${tool%%:*}" >/dev/null 2>&1 || missing="$missing ${tool#*:}"
    done
    if [ -n "$missing" ]; then
        # shellcheck disable=SC2086 # one word a package
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    fi
}

startDisplay() {
    # Xvfb writes the number of the display it took.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids="$! $pids"
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY

    mkdir -p "$work/wm"
    HOME=$work/wm openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids="$! $pids"
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
}

# The panel at its first size, and GAIN's centre on it.
panelWidth=933
panelHeight=283
gainX=262 gainY=118
failures=0

# Moves the pointer to panel point (x, y), presses `button`, moves by (dx, dy) in ten steps and
# lets go; with "shift" as the last argument Shift is held throughout.
drag() {
    button=$1 x=$(($2 + ex)) y=$(($3 + ey)) dx=$4 dy=$5
    xdotool mousemove "$x" "$y"
    sleep 0.3
    [ "${6:-}" = shift ] && xdotool keydown shift
    xdotool mousedown "$button"
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((x + dx * step / 10)) $((y + dy * step / 10))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup "$button"
    [ "${6:-}" = shift ] && xdotool keyup shift
    sleep 0.3
}

# Saves the panel's part of the screen as raw RGB (and, with ORVELLE_HANDS_SHOTS set to a
# folder, PNGs of the panel and of the whole screen there to look at, named after `shotPrefix`
# and the shot).
shot() {
    xwd -root -silent >"$run/$1.xwd"
    ffmpeg -loglevel error -y -i "$run/$1.xwd" -vf "crop=$panelWidth:$panelHeight:$ex:$ey" \
        -f rawvideo -pix_fmt rgb24 "$run/$1.rgb"
    [ -z "${ORVELLE_HANDS_SHOTS:-}" ] || {
        mkdir -p "$ORVELLE_HANDS_SHOTS"
        ffmpeg -loglevel error -y -i "$run/$1.xwd" -vf "crop=$panelWidth:$panelHeight:$ex:$ey" \
            "$ORVELLE_HANDS_SHOTS/${shotPrefix:-}$1.png"
        ffmpeg -loglevel error -y -i "$run/$1.xwd" "$ORVELLE_HANDS_SHOTS/${shotPrefix:-}$1-screen.png"
    }
}

# Prints how many panel pixels of two shots of this gesture differ by more than a rounding step.
# With the pointer resting on the bar: the panel's picture, then a click on the logo opens the
# About card, a click on the bar and Tab, End, Return follow, and the card's picture.
aboutCardThenKeys() {
    xdotool mousemove $((ex + 300)) $((ey + 270))
    sleep 1
    shot panel
    xdotool mousemove $((ex + 465)) $((ey + 199)) click 1
    sleep 0.5
    xdotool mousemove $((ex + 300)) $((ey + 270)) click 1
    sleep 0.3
    for k in Tab End Return; do
        xdotool key "$k"
        sleep 0.2
    done
    sleep 1
    shot card
}

differing() {
    python3 -c "
a = open('$run/$1.rgb', 'rb').read(); b = open('$run/$2.rgb', 'rb').read()
print(sum(1 for i in range(0, len(a), 3) if max(abs(x - y) for x, y in zip(a[i:i + 3], b[i:i + 3])) > 2))"
}

check() { # description, then a Python expression over the figures given as name=value pairs
    description=$1 expression=$2
    shift 2
    if python3 -c "import sys; v = {k: float(x) for k, x in (a.split('=') for a in sys.argv[1:])}; sys.exit(0 if ($expression) else 1)" "$@"; then
        echo "PASS  $description"
    else
        echo "FAIL  $description"
        failures=$((failures + 1))
    fi
}
