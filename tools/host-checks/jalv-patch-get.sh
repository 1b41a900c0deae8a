#!/bin/sh
# Does the LV2 answer a host's patch:Get? jalv.gtk3 asks with one patch:Get as soon as its
# window (here the plug-in's own editor, under a virtual X display) is up; `jalv -d` dumps
# every atom message between host and plug-in. Prints the Get and the first value the
# plug-in reported for each property, then how often each property was reported in all.
#
#   tools/host-checks/jalv-patch-get.sh path/to/Orvelle.lv2 [seconds]
#
# Needs: apt-get install jalv jackd2 xvfb. A throw-away HOME holds only the given bundle.
set -eu

bundle=${1:?usage: $0 path/to/Orvelle.lv2 [seconds]}
seconds=${2:-8}
uri=https://kelvaro.example/plugins/orvelle
work=$(mktemp -d /tmp/orvelle-patchget.XXXXXX)
server=orvelle-get-$$
. "$(dirname "$0")/private-jack.sh"

timeout "$seconds" xvfb-run -a jalv.gtk3 -d "$uri" >"$work/dump" 2>&1 || true

echo "patch:Get sent by jalv: $(grep -c 'a patch:Get' "$work/dump" || true)"
echo "first value reported for each property after it:"
awk '/a patch:Get/ { asked = 1 }
     asked && /patch:property/ { property = $2 }
     asked && /patch:value/ && property != "" { if (!(property in seen)) { seen[property] = 1; print "  " property, $2 } property = "" }' "$work/dump"
echo "messages per property over ${seconds}s (the meter at most thirty a second):"
grep -o 'patch:property <[^>]*>' "$work/dump" | sort | uniq -c
