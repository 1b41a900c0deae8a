#!/bin/sh
# Renders a test signal through the LV2 with lv2file, Debian's command-line LV2 host, which
# offers neither the bounded-block-length feature nor a block-length option: with the
# defaults, with the factory preset "Squished" (-P), and with the defaults in 20000-frame runs
# (which must give the file of lv2file's default runs). Given orvelle-render, the same signal
# goes through it with --program Squished and with the defaults too: the same processor, so
# the LV2 files must match them, which shows the preset really loaded.
# The signal is a 220 Hz sine, 2 s at -24 dBFS then 2 s at -6 dBFS; the level of each half
# in and out is printed (RMS and peak, dBFS), so the compression shows as a smaller step.
#
#   tools/host-checks/lv2file-render.sh path/to/Orvelle.lv2 [path/to/orvelle-render]
# Packages: lv2file sox.
set -eu

bundle=${1:?usage: $0 Orvelle.lv2 [orvelle-render]}
render_tool=${2:-}
uri=https://kelvaro.example/plugins/orvelle
work=$(mktemp -d /tmp/orvelle-lv2file.XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home LV2_PATH=$work/lv2
mkdir -p "$HOME" "$LV2_PATH" && cp -r "$bundle" "$LV2_PATH/"

sox -n -r 48000 -b 24 -c 2 "$work/quiet.wav" synth 2 sine 220 vol -24dB
sox -n -r 48000 -b 24 -c 2 "$work/loud.wav" synth 2 sine 220 vol -6dB
sox "$work/quiet.wav" "$work/loud.wav" "$work/in.wav"

# RMS and peak of one half (quiet: 0.5-2 s, loud: 2.5-4 s, past the controls' glide and the step).
level() {
    sox "$1" -n trim "$2" 1.5 remix 1 stats 2>&1 \
        | awk '/^RMS lev dB/ { rms = $4 } /^Pk lev dB/ { pk = $4 } END { printf "RMS %6.1f  peak %6.1f", rms, pk }'
}
report() {
    q=$(level "$2" 0.5) l=$(level "$2" 2.5)
    step=$(printf '%s\n%s\n' "$q" "$l" | awk '{ r[NR] = $2 } END { printf "%.1f", r[2] - r[1] }')
    printf '%-28s quiet: %s   loud: %s   step %s dB\n' "$1" "$q" "$l" "$step"
}
render() {  # name, lv2file options
    name=$1; shift
    lv2file -i "$work/in.wav" -o "$work/$name.wav" "$@" "$uri" > "$work/$name.log" 2>&1 \
        || { echo "lv2file failed ($name):"; cat "$work/$name.log"; exit 1; }
}
same_audio() {  # the largest sample difference of two files, as a peak level
    sox -m -v 1 "$work/$1.wav" -v -1 "$work/$2.wav" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }'
}

echo "presets lv2file finds:"
lv2file -L "$uri" | sed 's/^/  /'
echo "control ports:"
lv2file -n "$uri" | sed 's/^/  /'

render defaults
render squished -P Squished
render defaults-long-runs -b 20000

report "input" "$work/in.wav"
report "defaults" "$work/defaults.wav"
report "-P Squished" "$work/squished.wav"
echo "largest difference, 20000-frame runs against lv2file's own: $(same_audio defaults-long-runs defaults) dBFS"
if [ -n "$render_tool" ]; then
    # The host does not compensate the latency, so neither does the renderer here.
    for name in defaults squished; do
        case $name in squished) program="--program Squished" ;; *) program= ;; esac
        "$render_tool" "$work/in.wav" "$work/$name-render.wav" $program --no-latency-compensation --float --quiet
        echo "largest difference, $name against orvelle-render: $(same_audio "$name" "$name-render") dBFS"
    done
fi
