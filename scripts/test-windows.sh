#!/usr/bin/env bash
# Cross-compiles TopScan and its tests for Windows with mingw-w64 and runs them under Wine, with
# Wine's own cmd.exe as the command interpreter. The Wine prefix lives in the build directory
# (build-windows/wine-prefix) and is made by the first build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTOPSCAN_WERROR=ON >/dev/null
ninja -C build-windows
ctest --test-dir build-windows --output-on-failure -j "$jobs"
