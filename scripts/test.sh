#!/usr/bin/env bash
# Builds TopScan and every test, runs them, then does the same with AddressSanitizer and
# UndefinedBehaviorSanitizer, then gives the fuzz targets a short run. TOPSCAN_SKIP_SANITIZERS=1
# skips the second build, TOPSCAN_SKIP_FUZZ=1 the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOPSCAN_WERROR=ON >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${TOPSCAN_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOPSCAN_SANITIZE=ON -DTOPSCAN_WERROR=ON >/dev/null
  ninja -C build-sanitize
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
fi

# The Windows build and its tests under Wine, where the tools for them are installed.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  ./scripts/test-windows.sh
else
  echo "Windows suite SKIPPED: it needs mingw-w64 (x86_64-w64-mingw32-g++-posix) and Wine"
fi

# Short fuzz runs of the readers against their models (needs clang; says so when skipped).
if [ "${TOPSCAN_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz/run.sh
else
  echo "fuzz: skipped (TOPSCAN_SKIP_FUZZ=1)"
fi
