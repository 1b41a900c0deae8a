#!/bin/sh
# Plays a loud 1 kHz sine through Orvelle in Ardour 7 (Debian's `ardour`, headless
# `ardour7-lua`, dummy backend) and prints the "Gain Reduction" reading four times a second.
#
#   tools/host-checks/ardour-meter.sh lv2  path/to/Orvelle.lv2  [seconds]
#   tools/host-checks/ardour-meter.sh vst3 path/to/Orvelle.vst3 [seconds]
#   tools/host-checks/ardour-meter.sh none                      [seconds]   (the sine alone)
#
# Each run gets a throw-away HOME holding only the given bundle, so the user's own
# plug-ins, caches and settings are never read or touched. Needs: apt-get install ardour.
# Level and settings: ORVELLE_LEVEL_DB (default -3), ORVELLE_GAIN (0.8), ORVELLE_PEAKREDC (1.0).
set -eu

format=${1:?usage: $0 lv2|vst3|none [bundle] [seconds]}
here=$(cd "$(dirname "$0")" && pwd)
# Ardour 7.3 corrupts its heap through its AVX-512 routines: see ardour-fpu.sh.
. "$here/ardour-fpu.sh"
work=$(mktemp -d /tmp/orvelle-ardour.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.config/ardour7"

if [ "$format" = none ]; then
    seconds=${2:-4}
else
    bundle=${2:?bundle path needed}
    seconds=${3:-4}
    case $format in
        lv2)  mkdir -p "$home/.lv2"  && cp -r "$bundle" "$home/.lv2/" ;;
        vst3) mkdir -p "$home/.vst3" && cp -r "$bundle" "$home/.vst3/" ;;
        *)    echo "unknown format $format" >&2; exit 2 ;;
    esac
fi

# Release builds of Ardour hide the dummy backend unless the user configuration shows it.
cp "$here/ardour-config.xml" "$home/.config/ardour7/config"

# The headless session tool only reads Ardour's VST3 scan cache; it never scans by itself.
# Ardour trusts a cache only when it is newer than the plug-in, so the copy is dated back.
if [ "$format" = vst3 ]; then
    find "$home/.vst3" -exec touch -d '-2 minutes' {} +
    HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f \
        "$home/.vst3/$(basename "$bundle")"
fi

HOME=$home ORVELLE_FORMAT=$format ORVELLE_SECONDS=$seconds ORVELLE_SESSION=$work/session \
    ardour7-lua "$here/ardour-meter.lua" 2>&1 | grep -v -e '^$' -e 'Reasonable Synth' -e 'Butler drops'
