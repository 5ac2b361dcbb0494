#!/usr/bin/env bash
# Cross-compiles TopScan and its tests for Windows with mingw-w64 and runs them under Wine, with
# Wine's own cmd.exe as the command interpreter. The Wine prefix lives in the build directory
# (build-windows/wine-prefix) and is made by the first build.
#
# Wine writes its own start-up noise (a missing rundll32.exe, fixme lines) that looks like a
# failure but is none: each step's output is kept in a log and shown only when the step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
export WINEDEBUG=-all

log=$(mktemp)
small_disk=""
cleanup() {
  rm -f "$log"
  if [ -n "$small_disk" ]; then umount "$small_disk" || true; fi
}
trap cleanup EXIT

# A file system of 60 KiB for the test of a full disk, where this user may mount one; the test
# skips otherwise. Windows sees it through Wine's drive Z:, the root of the Unix file system.
mkdir -p build-windows/small-disk
if mount -t tmpfs -o size=60k tmpfs build-windows/small-disk 2>/dev/null; then
  small_disk=build-windows/small-disk
  export TOPSCAN_WINDOWS_SMALL_DISK="Z:$(realpath "$small_disk" | tr / '\\')"
fi

quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    echo "Windows suite FAILED at: $*"
    exit 1
  fi
}

quietly cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTOPSCAN_WERROR=ON
quietly ninja -C build-windows
quietly ctest --test-dir build-windows --output-on-failure -j "$jobs"
echo "Windows suite: $(grep -E 'tests passed' "$log" || echo 'passed')"
