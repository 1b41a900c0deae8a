# Sourced by the jalv checks, with `bundle`, `work` (a fresh folder) and `server` set: gives the
# host a throw-away HOME holding only the bundle and starts a private dummy JACK server
# (48 kHz, 256 frames). On exit every process in `pids` (the server's first) is stopped and
# the folder removed.
export HOME=$work/home JACK_DEFAULT_SERVER=$server
mkdir -p "$HOME/.lv2" && cp -r "$bundle" "$HOME/.lv2/"

pids=
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    rm -rf "$work"
}
trap cleanup EXIT

jackd -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids="$! $pids"
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done
