#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# gives each a short run, seeded from fuzz/corpus/TARGET. New inputs go to a scratch directory,
# never into the committed corpus. A disagreement with a model stops with the input saved as
# build-fuzz/findings/TARGET-crash-*; run the target on that file to see it again.
# FUZZ_RUNS sets the inputs per target (default 20000, for the line reader, whose inputs hold
# lines of 32 KB, 4000). Without clang++ nothing is done.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
  echo "fuzz: skipped, clang++ not found (the fuzz targets need libFuzzer)"
  exit 0
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOPSCAN_FUZZ=ON -DTOPSCAN_SANITIZE=ON -DTOPSCAN_TESTS=OFF >/dev/null
ninja -C build-fuzz topscan-fuzzers

findings=build-fuzz/findings
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

declare -A longest=([count_syntax_fuzzer]=64 [line_reader_fuzzer]=2048 [command_line_fuzzer]=64 [name_pattern_fuzzer]=48 [listing_command_fuzzer]=48)
declare -A inputs=([count_syntax_fuzzer]=20000 [line_reader_fuzzer]=4000 [command_line_fuzzer]=20000 [name_pattern_fuzzer]=20000 [listing_command_fuzzer]=20000)
for target in count_syntax_fuzzer line_reader_fuzzer command_line_fuzzer name_pattern_fuzzer listing_command_fuzzer; do
  mkdir -p "$scratch/$target"
  runs=${FUZZ_RUNS:-${inputs[$target]}}
  echo "fuzz: $target, $runs inputs"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build-fuzz/fuzz/$target" -runs="$runs" -max_len="${longest[$target]}" -print_final_stats=0 \
      -artifact_prefix="$findings/$target-" "$scratch/$target" "fuzz/corpus/$target" \
      >"$scratch/$target.log" 2>&1; then
    tail -n 40 "$scratch/$target.log"
    echo "fuzz: $target found a disagreement; the input is in $findings"
    exit 1
  fi
  grep -E '^#[0-9]+ +DONE' "$scratch/$target.log" || tail -n 1 "$scratch/$target.log"
done
