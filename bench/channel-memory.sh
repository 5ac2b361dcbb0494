#!/usr/bin/env bash
# Copies a generated text file line by line through two file channels and prints the wall time
# and peak memory, first for 16 MiB, then for 1 GiB: the peak must be the same for both (a few
# KiB beyond the longest line, which is about 4 KiB here). Not a test: it passes or fails nothing.
#   bench/channel-memory.sh [BUILD_DIR]   (default: build, configured with tests on)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" topscan-channel-copy >/dev/null
driver=$build/topscan-channel-copy

work=$(mktemp -d "${TMPDIR:-/tmp}/topscan-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# One MiB of lines from 0 to about 4 KiB long, with CR LF, CR and LF-only line ends, repeated.
python3 - "$work/block" <<'PY'
import random, sys
random.seed(7)
ends = [b"\r\n", b"\r\n", b"\r\n", b"\r", b"\n"]
out = bytearray()
while len(out) < 1 << 20:
    out += bytes(random.choice(b"abcdefghijklmnopqrstuvwxyz \t\x81\x94") for _ in range(random.choice([0, 10, 80, 300, 4000])))
    out += random.choice(ends)
sys.stdout = open(sys.argv[1], "wb")
sys.stdout.write(bytes(out[: 1 << 20]))
PY

for mib in 16 1024; do
    : >"$work/in"
    for ((i = 0; i < mib; i++)); do cat "$work/block"; done >"$work/in"
    echo "== $mib MiB in"
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -v "$driver" "$work/in" "$work/out" 2>"$work/time"
        grep -E "Elapsed|Maximum resident" "$work/time"
    else
        "$driver" "$work/in" "$work/out"
    fi
    echo "out bytes $(stat -c %s "$work/out")"
    rm -f "$work/out"
done
