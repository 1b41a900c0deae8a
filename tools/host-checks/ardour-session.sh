#!/bin/sh
# A saved Ardour session must reopen as it was saved. In Ardour 7 (Debian's `ardour`, headless
# `ardour7-lua`, dummy backend): Orvelle on a stereo track, "Voice" picked from Ardour's
# presets, then GAIN 7.30, PEAK REDUCTION 6.00 and the meter on OUT; 3 s of a check signal
# exported, the session saved and closed. A second Ardour process reopens it and exports the
# same 3 s again. The settings must be equal, and the two exports too from the first sample
# (within -180 dBFS: see the comparison below).
#
#   tools/host-checks/ardour-session.sh lv2  path/to/Orvelle.lv2
#   tools/host-checks/ardour-session.sh vst3 path/to/Orvelle.vst3
#
# Prints the settings and the export comparison; exits 0 when both are equal, 1 when they
# differ, 2 when the check itself could not run. Takes about 30 s (50 s on a busy machine).
# Each run gets a throw-away HOME holding only the given bundle, so the user's own plug-ins,
# caches and settings are never read or touched. Needs: apt-get install ardour python3.
set -eu

format=${1:?usage: $0 lv2|vst3 BUNDLE}
bundle=${2:?usage: $0 lv2|vst3 BUNDLE}
case $format in lv2|vst3) ;; *) echo "unknown format $format" >&2; exit 2 ;; esac
[ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/orvelle-session.XXXXXX)
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home/.$format" "$home/.config/ardour7/scripts" "$home/.config/ardour7/export" "$work/export"
cp -r "$bundle" "$home/.$format/"

# Release builds of Ardour hide the dummy backend unless the user configuration shows it.
cp "$here/ardour-config.xml" "$home/.config/ardour7/config"
cp "$here/ardour-session-signal.lua" "$home/.config/ardour7/scripts/"
cp "$here/ardour-session.preset" "$home/.config/ardour7/export/"

# The headless session tool only reads Ardour's VST3 scan cache; it never scans by itself.
# Ardour trusts a cache only when it is newer than the plug-in, so the copy is dated back.
if [ "$format" = vst3 ]; then
    find "$home/.vst3" -exec touch -d '-2 minutes' {} +
    HOME=$home LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -q -f \
        "$home/.vst3/$(basename "$bundle")"
fi

# Ardour's headless tool may crash while it quits, after the work is done: each half counts
# as done only when its script printed "done".
half() {
    HOME=$home ORVELLE_STEP=$1 ORVELLE_FORMAT=$format ORVELLE_SESSION=$work/session ORVELLE_EXPORT=$work/export \
        timeout -k 10 120 ardour7-lua "$here/ardour-session.lua" >"$work/$1.log" 2>&1 || true
    grep -v -e '^$' -e 'Reasonable Synth' -e 'Butler drops' -e 'encoder is not available' \
        -e 'double free or corruption' -e 'free(): ' -e '^Aborted' -e 'direct dispatch of call slot' "$work/$1.log" | sed "s/^/$1: /"
    grep -q '^done$' "$work/$1.log" || { echo "the $1 half did not finish" >&2; exit 2; }
}
half save
half reopen

python3 - "$work" <<'EOF'
import array, math, struct, sys

work = sys.argv[1]

def values(step):
    lines = [l for l in open(f"{work}/{step}.log") if l.startswith("values ")]
    return lines[-1].split()[1:]

def samples(name):
    data = open(f"{work}/export/{name}.wav", "rb").read()
    pos, out = 12, array.array("f")
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", data[pos + 8:pos + 16])
            assert tag == 3, "the export is not 32-bit float"
        if chunk == b"data":
            out.frombytes(data[pos + 8:pos + 8 + size // 4 * 4])
        pos += 8 + size + (size & 1)
    return channels, out

def rms_db(x):
    total = sum(v * v for v in x)
    return float("-inf") if total == 0 else 10 * math.log10(total / len(x))

saved, reopened = values("save"), values("reopen")
print("saved    ", " ".join(saved))
print("reopened ", " ".join(reopened))
ok = saved == reopened
if saved == ["unreadable"]:
    print("(Ardour 7 shows no LV2 plug-in's own values: the export, which hears every setting but the meter's, stands for them)")
elif not ok:
    print("SETTINGS DIFFER")

channels, before = samples("before")
_, after = samples("after")
print(f"export: {len(before) // channels} frames before saving, {len(after) // channels} after reopening")
print(f"output RMS {rms_db(before):.2f} dBFS before, {rms_db(after):.2f} dBFS after")
if len(before) != len(after) or len(before) == 0:
    print("EXPORTS DIFFER IN LENGTH")
    ok = False
else:
    # Both instances sat in silence for a while before their export, each with its own history;
    # what that leaves in the first frames lies some 300 dB down. Anything above -180 dBFS is a
    # real difference.
    differing = [i for i in range(len(before)) if before[i] != after[i]]
    peak = max((abs(before[i] - after[i]) for i in differing), default=0.0)
    if not differing:
        print("exports equal sample for sample")
    else:
        where = (f"{len(differing)} samples differ, the first at frame {differing[0] // channels}, "
                 f"the last at frame {differing[-1] // channels}, by at most {peak:.3g}")
        if peak <= 1e-9:
            print(f"exports equal within -180 dBFS ({where})")
        else:
            print(f"EXPORTS DIFFER: {where}")
            ok = False
sys.exit(0 if ok else 1)
EOF
