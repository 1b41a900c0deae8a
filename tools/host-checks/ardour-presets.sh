#!/bin/sh
# Shows where Ardour 7 (Debian's `ardour`, headless `ardour7-lua`) finds Orvelle's presets:
# its plug-in list against an instance, for both formats, plus Ardour's VST3 scan cache and
# the files the list reads. A throw-away HOME holds only the two given bundles.
#
#   tools/host-checks/ardour-presets.sh path/to/Orvelle.lv2 path/to/Orvelle.vst3
set -eu

lv2=${1:?usage: $0 Orvelle.lv2 Orvelle.vst3}
vst3=${2:?usage: $0 Orvelle.lv2 Orvelle.vst3}
here=$(cd "$(dirname "$0")" && pwd)
# Ardour 7.3 corrupts its heap through its AVX-512 routines: see ardour-fpu.sh.
. "$here/ardour-fpu.sh"
work=$(mktemp -d /tmp/orvelle-presets.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.lv2" "$home/.vst3" "$home/.config/ardour7"
cp -r "$lv2" "$home/.lv2/"
cp -r "$vst3" "$home/.vst3/"
find "$home/.vst3" -exec touch -d '-2 minutes' {} +  # Ardour trusts a scan cache newer than the plug-in

cp "$here/ardour-config.xml" "$home/.config/ardour7/config"

HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/$(basename "$vst3")"
echo "--- Ardour's VST3 scan cache (all it keeps about the plug-in between runs):"
cat "$home"/.cache/ardour7/vst/*.v3i
echo

HOME=$home ORVELLE_SESSION=$work/session strace -f -e trace=openat,newfstatat -o "$work/trace" \
    ardour7-lua "$here/ardour-presets.lua" 2>&1 | grep -v -e '^$' -e 'Reasonable Synth' -e 'Butler drops'

echo "--- preset folders and files Ardour looked at:"
grep -o '"[^"]*\(presets/Kelvaro\|\.vstpreset\)[^"]*"' "$work/trace" | sort -u
echo "--- files Ardour wrote under HOME:"
(cd "$home" && find .cache .config .vst3/presets -type f 2>/dev/null | grep -v -e '/sfdb$' -e '/recent$' | sort)
