#!/bin/sh
# A saved Ardour session must reopen as it was saved. In Ardour 7 (Debian's `ardour`, headless
# `ardour7-lua`, dummy backend): Orvelle on a stereo track, "Voice" picked from Ardour's
# presets, then GAIN 7.30, PEAK REDUCTION 6.00 and the meter on OUT; 3 s of a check signal
# exported, the session saved and closed. A second Ardour process reopens it and exports the
# same 3 s again. The settings must be equal, and the two exports too from the first sample
# (within -180 dBFS: see the comparison below). So that the check cannot pass with nothing
# set, the VST3's values must be Voice's after the preset and the edits after them, and an
# export at "Voice" (made in a third process) must differ from the one after the edits. A
# fourth process inserts Orvelle with "Voice" picked beforehand, as Ardour's favourite presets
# do: its export must equal the one at "Voice".
#
#   tools/host-checks/ardour-session.sh lv2  path/to/Orvelle.lv2
#   tools/host-checks/ardour-session.sh vst3 path/to/Orvelle.vst3
#
# Prints the settings and the export comparison; exits 0 when both are equal, 1 when they
# differ, 2 when the check itself could not run (or was interrupted). Takes about 60 s (100 s
# on a busy machine).
# Each run gets a throw-away HOME holding only the given bundle, so the user's own plug-ins,
# caches and settings are never read or touched. Needs: apt-get install ardour python3.
set -eu

format=${1:?usage: $0 lv2|vst3 BUNDLE}
bundle=${2:?usage: $0 lv2|vst3 BUNDLE}
case $format in lv2|vst3) ;; *) echo "unknown format $format" >&2; exit 2 ;; esac
[ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
# Ardour 7.3 corrupts its heap through its AVX-512 routines: see ardour-fpu.sh.
. "$here/ardour-fpu.sh"
work=$(mktemp -d /tmp/orvelle-session.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
trap 'exit 2' INT TERM HUP
home=$work/home
mkdir -p "$home/.$format" "$home/.config/ardour7/scripts" "$home/.config/ardour7/export" "$work/export"
cp -r "$bundle" "$home/.$format/"
# Only this bundle: an installed Orvelle elsewhere on the LV2 path must not stand in for it.
export LV2_PATH=$home/.lv2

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

# Each step counts as done only when its script printed "done" and Ardour then quit by itself:
# a crash or a hang while it closes the session (where the plug-in is destroyed) fails the step.
# Whatever the process printed is shown but Ardour's routine chatter, so that a fault in the
# host's memory is seen rather than hidden.
half() {
    status=0
    HOME=$home ORVELLE_STEP=$1 ORVELLE_FORMAT=$format ORVELLE_SESSION=$work/session ORVELLE_EXPORT=$work/export \
        timeout -k 10 120 ardour7-lua "$here/ardour-session.lua" >"$work/$1.log" 2>&1 || status=$?
    [ $status -eq 0 ] || echo "(ardour7-lua exited with status $status)" >>"$work/$1.log"
    grep -v -e '^$' -e 'Reasonable Synth' -e 'Butler drops' -e 'encoder is not available' \
        -e 'direct dispatch of call slot' "$work/$1.log" | sed "s/^/$1: /"
    grep -q '^done$' "$work/$1.log" || { echo "the $1 half did not finish" >&2; exit 2; }
    if [ $status -eq 124 ] || [ $status -ge 128 ]; then
        echo "the $1 half finished, but Ardour then $( [ $status -eq 124 ] && echo "hung" || echo "died of signal $((status - 128))") while closing the session" >&2
        exit 1
    fi
}
half save
half reopen
half voice
half fresh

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

saved, reopened, fresh = values("save"), values("reopen"), values("fresh")
print("saved    ", " ".join(saved))
print("reopened ", " ".join(reopened))
print("fresh    ", " ".join(fresh))
ok = saved == reopened
if saved == ["unreadable"]:
    print("(Ardour 7 shows no LV2 plug-in's own values: the exports, which hear every setting but the meter's, stand for them)")
elif not ok:
    print("SETTINGS DIFFER")
for step in ("save", "voice", "fresh"):
    for line in open(f"{work}/{step}.log"):
        if line.startswith("mismatch "):
            print(f"{step}: VALUES NOT AS SET: {line[9:].strip()}")
            ok = False

def compare(first, second, expect_equal):
    channels, a = samples(first)
    _, b = samples(second)
    print(f"{first} against {second}: {len(a) // channels} and {len(b) // channels} frames, "
          f"output RMS {rms_db(a):.2f} and {rms_db(b):.2f} dBFS")
    if len(a) != len(b) or len(a) == 0:
        print("  EXPORTS DIFFER IN LENGTH")
        return False
    # Instances sat in silence for a while before their exports, each with its own history;
    # what that leaves in the first frames lies some 300 dB down. Anything above -180 dBFS is a
    # real difference.
    differing = [i for i in range(len(a)) if a[i] != b[i]]
    peak = max((abs(a[i] - b[i]) for i in differing), default=0.0)
    where = (f"{len(differing)} samples differ, the first at frame {differing[0] // channels}, "
             f"the last at frame {differing[-1] // channels}, by at most {peak:.3g}") if differing else ""
    equal = peak <= 1e-9
    if not differing:
        print("  equal sample for sample")
    elif equal:
        print(f"  equal within -180 dBFS ({where})")
    else:
        print(f"  {'DIFFER' if expect_equal else 'differ'}: {where}")
    if equal != expect_equal:
        print("  UNEXPECTED: " + ("they should be equal" if expect_equal else "the edits should be heard"))
    return equal == expect_equal

ok = compare("before", "after", True) and ok
ok = compare("voice", "before", False) and ok
ok = compare("voice", "fresh", True) and ok
sys.exit(0 if ok else 1)
EOF
