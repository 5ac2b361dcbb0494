#!/usr/bin/env bash
# Times TopScan's extraction on generated workloads next to the plain tools doing the same work
# (head for the lines, cp for the copy of a big file) and prints wall time, peak memory, their
# ratio and whether each target is met. Not a test: it is never run by ctest.
#   bench/extraction.sh [BUILD_DIR]
# Without BUILD_DIR it configures and builds a Release build in build-bench/. BENCH_REPEAT (default
# 3) sets how many runs each case gets; the fastest counts, and the largest peak memory.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
    build=$(cd "$1" && pwd)
else
    build=$root/build-bench
    [ -f "$build/build.ninja" ] ||
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOPSCAN_TESTS=OFF >/dev/null
fi
[ -f "$build/build.ninja" ] && ninja -C "$build" topscan topscan-cmd >/dev/null
topscan=$build/topscan
interpreter=$build/topscan-cmd
[ -x "$topscan" ] && [ -x "$interpreter" ] || { echo "no topscan and topscan-cmd in $build" >&2; exit 1; }
repeat=${BENCH_REPEAT:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/topscan-extraction-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset COMSPEC

# Peak memory comes from /usr/bin/time where it is installed, else from a small wait4 wrapper
# built here; the wall time comes from bash in both cases, to the millisecond (time's own %e has
# only hundredths, too coarse for head over small files).
if [ -x /usr/bin/time ]; then
    memory_probe=(/usr/bin/time -f '%e %M' -o "$work/rusage")
    read_peak() { tail -n 1 "$work/rusage" | awk '{ print $2 }'; }
else
    "${CXX:-c++}" -O2 -o "$work/peak_rss" "$root/bench/peak_rss.cc"
    memory_probe=("$work/peak_rss" "$work/rusage")
    read_peak() { cat "$work/rusage"; }
fi

free_kib() { df -Pk "$work" | awk 'NR == 2 { print $4 }'; }

# --- workloads --------------------------------------------------------------------------------

# shellcheck source=bench/workloads.sh
source "$root/bench/workloads.sh"

make_many_lines() {
    mkdir -p "$work/lines"
    python3 - "$work/lines/lines.txt" <<'PY'
import sys
with open(sys.argv[1], "w", newline="") as out:
    out.write("".join(f"Z{n:07d}\r\n" for n in range(1, 1000001)))
PY
}

# --- measuring --------------------------------------------------------------------------------

# run_once DIR STDOUT COMMAND...: one run in DIR; sets run_seconds and run_kib.
run_once() {
    local dir=$1 out=$2 timing
    shift 2
    sync
    if ! timing=$( { TIMEFORMAT=%3R; time (cd "$dir" && "${memory_probe[@]}" "$@" >"$out" 2>"$work/stderr" </dev/null); } 2>&1 ); then
        echo "failed in $dir: $* (exit status; stderr follows)" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    run_seconds=$timing
    run_kib=$(read_peak)
}

# best_of RESET DIR STDOUT COMMAND...: REPEAT runs, each after RESET; sets best_seconds, peak_kib.
best_of() {
    local reset=$1 runs=$repeat
    shift
    [ "${ONE_RUN:-}" = 1 ] && runs=1
    best_seconds=
    peak_kib=0
    for ((run = 0; run < runs; run++)); do
        "$reset"
        run_once "$@"
        if [ -z "$best_seconds" ] || awk -v a="$run_seconds" -v b="$best_seconds" 'BEGIN { exit !(a < b) }'; then
            best_seconds=$run_seconds
        fi
        if [ "$run_kib" -gt "$peak_kib" ]; then
            peak_kib=$run_kib
        fi
    done
}

# --- reporting --------------------------------------------------------------------------------

memory_limit_kib=16384

# row CASE TOPSCAN_S TOPSCAN_KIB REFERENCE REF_S REF_KIB RATIO TARGET VERDICT
row() {
    printf '%-34s %8s %7s  %-22s %8s %7s %8s  %-12s %s\n' "$@"
}

header() {
    printf '%-34s %8s %7s  %-22s %8s %7s %8s  %-12s %s\n' \
        case "time s" "KiB" reference "time s" "KiB" ratio target met
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict_at_most() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "PASS" : "MISS") }'; }
verdict_at_least() { awk -v r="$1" -v t="$2" 'BEGIN { print (r >= t ? "PASS" : "MISS") }'; }
memory_verdict() { if [ "$1" -lt "$memory_limit_kib" ]; then echo PASS; else echo MISS; fi; }
memory_rows=()

note_memory() { memory_rows+=("$(printf '%-34s %7s KiB  < %d KiB  %s' "$1" "$2" "$memory_limit_kib" "$(memory_verdict "$2")")"); }

# --- the cases --------------------------------------------------------------------------------

# The outputs of a run are moved aside, not removed, until the end: ext4 without a journal skips
# inodes freed in the last minutes when it allocates new ones, so thousands of removed excerpts
# would slow every later run and measure the file system's memory instead of the program.
set_aside=0
reset_small() {
    local aside="$work/aside/$((set_aside++))"
    mkdir -p "$aside"
    find "$work/small" -maxdepth 1 \( -name '*.lns' -o -name 'topscan.*' \) -exec mv -t "$aside" {} +
    rm -f "$work/head.out"
}
reset_big() { rm -f "$work/big"/*.lns "$work/big"/topscan.* "$work/big/copy.txt"; }
reset_lines() { rm -f "$work/lines"/*.lns "$work/lines"/topscan.* "$work/head.out"; }

# The summary must hold exactly the first lines head writes for the listed files, in their order;
# with a count above 1 the excerpts, in that order, must hold exactly head's lines.
check_small() {
    local count=$1 names
    mapfile -t names < <(tr -d '\r' <"$work/small/topscan.tmp")
    (cd "$work/small" && head -q -n 1 "${names[@]}") | cmp -s - "$work/small/topscan.out" ||
        { echo "summary differs from head -n 1 (count $count)" >&2; exit 1; }
    if [ "$count" -gt 1 ]; then
        (cd "$work/small" && head -q -n "$count" "${names[@]}") |
            cmp -s - <(cd "$work/small" && for n in "${names[@]}"; do cat "$n.lns"; done) ||
            { echo "excerpts differ from head -n $count" >&2; exit 1; }
    fi
}

if [ "$(free_kib)" -lt $((512 * 1024)) ]; then
    echo "less than 512 MiB free under $work; not enough for the small-file cases" >&2
    exit 1
fi

echo "TopScan: $topscan   best of $repeat runs, child-per-command runs once"
echo "generating workloads in $work ..."
make_small_files "$work/small" 10000
mapfile -t small_names < <(cd "$work/small" && printf '%s\n' f*.txt)
echo
header

declare -A inprocess_seconds
for count in 1 5; do
    best_of reset_small "$work/small" /dev/null "$topscan" "*.txt [$count]"
    check_small "$count"
    ts=$best_seconds tk=$peak_kib
    inprocess_seconds[$count]=$ts
    best_of reset_small "$work/small" "$work/head.out" head -q -n "$count" "${small_names[@]}"
    r=$(ratio "$ts" "$best_seconds")
    row "10000 files [$count] in-process" "$ts" "$tk" "head -q -n $count" "$best_seconds" "$peak_kib" "${r}x" \
        "<= 10x head" "$(verdict_at_most "$r" 10)"
    note_memory "10000 files [$count] in-process" "$tk"
done

for count in 1 5; do
    ONE_RUN=1 best_of reset_small "$work/small" /dev/null env COMSPEC="$interpreter" "$topscan" "*.txt [$count]"
    check_small "$count"
    r=$(ratio "$best_seconds" "${inprocess_seconds[$count]}")
    row "10000 files [$count] child/command" "$best_seconds" "$peak_kib" "TopScan in-process" \
        "${inprocess_seconds[$count]}" "" "${r}x" ">= 20x slower" "$(verdict_at_least "$r" 20)"
    note_memory "10000 files [$count] child/command" "$peak_kib"
done
rm -rf "$work/small" "$work/aside"

if [ "$(free_kib)" -lt $((4 * 1024 * 1024)) ]; then
    echo "(skipping the 1 GiB cases: less than 4 GiB free under $work)"
else
    make_big_file "$work/big" 1024
    for count in 1 1000; do
        best_of reset_big "$work/big" /dev/null "$topscan" "big.txt [$count]"
        head -n 1 "$work/big/big.txt" | cmp -s - "$work/big/topscan.out" || { echo "1 GiB summary wrong" >&2; exit 1; }
        if [ "$count" -gt 1 ]; then
            head -n "$count" "$work/big/big.txt" | cmp -s - "$work/big/big.txt.lns" ||
                { echo "1 GiB excerpt wrong" >&2; exit 1; }
        fi
        ts=$best_seconds tk=$peak_kib
        best_of reset_big "$work/big" /dev/null cp big.txt copy.txt
        r=$(ratio "$ts" "$best_seconds")
        row "1 GiB file [$count]" "$ts" "$tk" "cp" "$best_seconds" "$peak_kib" "${r}x" "<= 1.3x cp" \
            "$(verdict_at_most "$r" 1.3)"
        note_memory "1 GiB file [$count]" "$tk"
    done
    rm -rf "$work/big"
fi

make_many_lines
best_of reset_lines "$work/lines" /dev/null "$topscan" "lines.txt [1000000]"
cmp -s "$work/lines/lines.txt" "$work/lines/lines.txt.lns" || { echo "excerpt of 1,000,000 lines wrong" >&2; exit 1; }
ts=$best_seconds tk=$peak_kib
best_of reset_lines "$work/lines" "$work/head.out" head -q -n 1000000 lines.txt
r=$(ratio "$ts" "$best_seconds")
row "1,000,000 lines [1000000]" "$ts" "$tk" "head -q -n 1000000" "$best_seconds" "$peak_kib" "${r}x" "(none)" ""
note_memory "1,000,000 lines [1000000]" "$tk"

echo
echo "Peak memory of TopScan (for child-per-command runs: the largest single process)"
printf '%s\n' "${memory_rows[@]}"
