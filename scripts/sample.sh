#!/usr/bin/env bash
# Builds TopScan and runs it on the bundled sample, in a scratch copy so the repository stays
# clean, then shows what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build topscan topscan-cmd >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r sample/. "$work"
topscan=$(pwd)/build/topscan
(cd "$work" && "$topscan" '*.txt [3]')
echo
echo "== topscan.out"
cat -A "$work/topscan.out"
for excerpt in "$work"/*.lns; do
  [ -e "$excerpt" ] || continue
  echo "== $(basename "$excerpt")"
  cat -A "$excerpt"
done
