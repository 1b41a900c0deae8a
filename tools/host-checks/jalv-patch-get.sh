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
export HOME=$work/home JACK_DEFAULT_SERVER=$server
mkdir -p "$HOME/.lv2" && cp -r "$bundle" "$HOME/.lv2/"

jackd -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
trap 'kill $jackd_pid 2>/dev/null || true; sleep 0.5; rm -rf "$work"' EXIT
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done

timeout "$seconds" xvfb-run -a jalv.gtk3 -d "$uri" >"$work/dump" 2>&1 || true

echo "patch:Get sent by jalv: $(grep -c 'a patch:Get' "$work/dump" || true)"
echo "first value reported for each property after it:"
awk '/a patch:Get/ { asked = 1 }
     asked && /patch:property/ { property = $2 }
     asked && /patch:value/ && property != "" { if (!(property in seen)) { seen[property] = 1; print "  " property, $2 } property = "" }' "$work/dump"
echo "messages per property over ${seconds}s (the meter is reported every block):"
grep -o 'patch:property <[^>]*>' "$work/dump" | sort | uniq -c
