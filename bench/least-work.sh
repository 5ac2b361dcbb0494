#!/usr/bin/env bash
# Times TopScan next to the least work for the same bytes (bench/least_work.cc: one opening and one
# read per file, no scratch files) and prints each case as a ratio, runs of the two taking turns so
# that the machine's load falls on both alike. Not a test: it passes or fails nothing in CI, and it
# is never run by ctest.
#   bench/least-work.sh [--quick] [--dir DIR]... [--runs N] [--cases LIST] [--files LIST]
#                       [--before DIR] [--million] [BUILD_DIR]
# --quick       smaller workloads (1,000 and 5,000 files, a 64 MiB file), for iterating
# --dir DIR     where the workloads are made (default: a new directory under $TMPDIR or /tmp,
#               then one under /dev/shm); give it twice or more for several file systems, whose
#               figures are then also printed side by side at the end
# --runs N      runs per case, the fastest counts (default 3, at least 3 unless --quick)
# --cases LIST  some of small,head,unix,cold,big,startup,child,syscalls,micro (default: all;
#               memory comes with each; cold needs root and runs on a file system on disk only;
#               micro times the small helpers written for speed against their plain forms, once)
# --files LIST  the numbers of small files, such as 10000 (default 10000,100000; quick 1000,5000)
# --before DIR  a directory holding an earlier topscan and topscan-cmd: their start-up and their
#               child per command are timed in the same rounds, for a before-and-after ratio
# --million     also lists a million (empty) files once, for the peak memory of such a listing
# Without --before, CHILD_BEFORE_US (microseconds) stands for the earlier child per command.
# Without BUILD_DIR it configures and builds a Release build in build-bench/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quick=0 runs=3 million=0 bases=() build= cases=small,head,unix,cold,big,startup,child,syscalls,micro before= files=
table= arguments=("$@")
while [ $# -gt 0 ]; do
    case $1 in
    --quick) quick=1 ;;
    --dir) bases+=("$2"); shift ;;
    --table) table=$2; shift ;;  # used by the run over several file systems
    --runs) runs=$2; shift ;;
    --cases) cases=$2; shift ;;
    --files) files=$2; shift ;;
    --before) before=$(cd "$2" && pwd); shift ;;
    --million) million=1 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd) ;;
    esac
    shift
done
if [ "$quick" = 0 ] && [ "$runs" -lt 3 ]; then
    echo "at least 3 runs per case (or --quick)" >&2
    exit 2
fi
if [ -z "$build" ]; then
    build=$root/build-bench
    [ -f "$build/build.ninja" ] ||
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOPSCAN_TESTS=OFF >/dev/null
fi
[ -f "$build/build.ninja" ] && ninja -C "$build" topscan topscan-cmd >/dev/null
topscan=$build/topscan
interpreter=$build/topscan-cmd
[ -x "$topscan" ] && [ -x "$interpreter" ] || { echo "no topscan and topscan-cmd in $build" >&2; exit 1; }
if [ -n "$before" ] && ! { [ -x "$before/topscan" ] && [ -x "$before/topscan-cmd" ]; }; then
    echo "no topscan and topscan-cmd in $before" >&2
    exit 1
fi
wanted() { [[ ",$cases," == *",$1,"* ]]; }

# Several file systems: one run of this script per directory, then their rows side by side.
if [ ${#bases[@]} -eq 0 ]; then
    bases=("${TMPDIR:-/tmp}" /dev/shm)
fi
if [ ${#bases[@]} -gt 1 ]; then
    rows=$(mktemp -d)
    trap 'rm -rf "$rows"' EXIT
    passed=()
    for ((i = 0; i < ${#arguments[@]}; i++)); do
        if [ "${arguments[i]}" = --dir ]; then i=$((i + 1)); else passed+=("${arguments[i]}"); fi
    done
    names=()
    for base in "${bases[@]}"; do
        mkdir -p "$base"
        name=$(stat -f -c %T "$base")
        names+=("$name")
        "$0" "${passed[@]}" --dir "$base" --table "$rows/${#names[@]}" || exit 1
        echo
    done
    echo "Side by side: TopScan / reference = ratio, per file system"
    printf '%-36s' case
    for name in "${names[@]}"; do printf ' | %-34s' "$name"; done
    echo
    awk -F'\t' -v n=${#names[@]} '
        $1 == "case" || $1 == "----" { next }
        { if (!($1 in seen)) { seen[$1] = 1; order[++cases] = $1 }
          cell[$1, FILENAME] = sprintf("%s / %s = %s %s", $2, $4, $5, $7); files[FILENAME] = 1 }
        END {
            for (c = 1; c <= cases; c++) {
                line = sprintf("%-36s", order[c])
                for (f = 1; f <= n; f++) line = line sprintf(" | %-34s", cell[order[c], ARGV[f]])
                print line
            }
        }' $(for ((f = 1; f <= ${#names[@]}; f++)); do echo "$rows/$f"; done)
    exit 0
fi
base=${bases[0]}
mkdir -p "$base"
work=$(mktemp -d "$base/topscan-least-work.XXXXXX")
# Outputs moved aside (see fresh_state) are removed only at the end, in the background and at
# the lowest priority: on a file system that frees blocks slowly (ext4 mounted with discard takes
# milliseconds per file) removing a million excerpts would take longer than the whole benchmark.
aside_root=$work.aside
cleanup() {
    rm -rf "$work"
    if [ -d "$aside_root" ]; then
        echo "removing $aside_root in the background" >&2
        (nice -n 19 ionice -c3 rm -rf "$aside_root" >/dev/null 2>&1 &)
    fi
}
trap cleanup EXIT
unset COMSPEC
tools=$work/tools
mkdir -p "$tools"
"${CXX:-c++}" -std=c++20 -O2 -o "$tools/least_work" "$root/bench/least_work.cc"
"${CXX:-c++}" -std=c++20 -O2 -o "$tools/run_timed" "$root/bench/run_timed.cc"
least=$tools/least_work
timed=$tools/run_timed

if [ "$quick" = 1 ]; then
    file_counts=(1000 5000) big_mib=64 big_count=625000 child_files=200 loop=200
else
    file_counts=(10000 100000) big_mib=1024 big_count=10000000 child_files=1000 loop=1000
fi
if [ -n "$files" ]; then
    IFS=, read -r -a file_counts <<<"$files"
fi
filesystem=$(stat -f -c %T "$work")
child_before_us=${CHILD_BEFORE_US:-570}

# --- workloads ----------------------------------------------------------------------------------

# shellcheck source=bench/workloads.sh
source "$root/bench/workloads.sh"

# --- measuring ----------------------------------------------------------------------------------

# timed_run DIR COMMAND...: one run in DIR, its output thrown away; sets run_s and run_kib.
timed_run() {
    local dir=$1 answer
    shift
    sync -f "$dir"
    if ! answer=$(cd "$dir" && "$timed" /dev/null "$work/stderr" "$@"); then
        echo "failed in $dir: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    read -r run_s run_kib _ <<<"$answer"
}

# Fresh runs find no excerpts: the outputs of the run before are moved aside on a disk (ext4
# skips inodes freed in the last minutes when it allocates new ones, so removing thousands of
# files would slow the next run), removed on a tmpfs.
aside=0
fresh_state() {
    local dir=$1
    if [ "$filesystem" = tmpfs ]; then
        find "$dir" -maxdepth 1 \( -name '*.lns' -o -name 'topscan.*' \) -delete
    else
        mkdir -p "$aside_root/$aside"
        find "$dir" -maxdepth 1 \( -name '*.lns' -o -name 'topscan.*' \) -exec mv -t "$aside_root/$aside" {} +
        aside=$((aside + 1))
    fi
}
keep_state() { :; }
# A workload directory done with goes the same way.
discard() {
    if [ "$filesystem" = tmpfs ]; then
        rm -rf "$1"
    else
        mkdir -p "$aside_root"
        mv "$1" "$aside_root/$(basename "$1")"
    fi
}

# keep_fastest VAR SECONDS: VAR becomes SECONDS when it is empty or slower.
keep_fastest() {
    if [ -z "${!1}" ] || awk -v a="$2" -v b="${!1}" 'BEGIN { exit !(a < b) }'; then printf -v "$1" '%s' "$2"; fi
}
# compare RESET DIR TOPSCAN_ARGS... -- LEAST_ARGS...: RUNS turns of one TopScan run and one
# least-work run, each after RESET; sets t_s, l_s (the fastest of each) and t_kib, l_kib (the
# largest peak). With check_count set, the last run of each must leave the same summary and
# excerpts (see fingerprint); with cold set, the page cache is dropped before every run.
check_count=
cold=0
drop_cache() {
    if [ "$cold" = 1 ]; then
        sync
        echo 3 >/proc/sys/vm/drop_caches
    fi
}
compare() {
    local reset=$1 dir=$2
    shift 2
    local topscan_args=() least_args=()
    while [ "$1" != -- ]; do topscan_args+=("$1"); shift; done
    shift
    least_args=("$@")
    t_s= l_s= t_kib=0 l_kib=0
    local expected=
    for ((run = 0; run < runs; run++)); do
        "$reset" "$dir"
        drop_cache
        timed_run "$dir" "${topscan_args[@]}"
        keep_fastest t_s "$run_s"
        if [ "$run_kib" -gt "$t_kib" ]; then t_kib=$run_kib; fi
        if [ -n "$check_count" ] && [ "$run" = $((runs - 1)) ]; then expected=$(fingerprint "$dir" "$check_count"); fi
        "$reset" "$dir"
        drop_cache
        timed_run "$dir" "${least_args[@]}"
        keep_fastest l_s "$run_s"
        if [ "$run_kib" -gt "$l_kib" ]; then l_kib=$run_kib; fi
    done
    if [ -n "$check_count" ] && [ "$(fingerprint "$dir" "$check_count")" != "$expected" ]; then
        echo "the least-work program wrote other results than TopScan: $dir ${topscan_args[*]}" >&2
        exit 1
    fi
}

# What a run left: the summary and, with a count above 1, the excerpts in listing order.
# The workloads' names need no quoting and list the same in every order TopScan may use.
fingerprint() {
    local dir=$1 count=$2
    {
        md5sum <"$dir/topscan.out"
        if [ "$count" -gt 1 ]; then
            (cd "$dir" && find . -maxdepth 1 -name '*.txt' -printf '%f.lns\n' | LC_ALL=C sort | xargs -d '\n' cat | md5sum)
        fi
    }
}

# --- reporting ----------------------------------------------------------------------------------

memory_limit_kib=16384
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
at_most() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "PASS" : "MISS") }'; }
at_least() { awk -v r="$1" -v t="$2" 'BEGIN { print (r >= t ? "PASS" : "MISS") }'; }
micro() { awk -v s="$1" 'BEGIN { printf "%.0f us", s * 1e6 }'; }
row() {
    printf '%-40s %12s %-16s %12s %7s  %-16s %s\n' "$@"
    if [ -n "$table" ]; then printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$table"; fi
}
memory_rows=()

echo "TopScan $topscan"
echo "work directory $work ($filesystem), fastest of $runs runs, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
row case TopScan reference "" ratio target met
row ---- ------- --------- "" ----- ------ ---

# --- small files --------------------------------------------------------------------------------

for files in "${file_counts[@]}"; do
    wanted small || wanted head || wanted unix || wanted cold || break
    dir=$work/small-$files
    make_small_files "$dir" "$files"
    for count in 1 5; do
        wanted small || break
        check_count=$count
        compare fresh_state "$dir" "$topscan" "*.txt [$count]" -- "$least" "$count"
        r=$(ratio "$t_s" "$l_s")
        row "$files files [$count] fresh" "${t_s}s" "least work" "${l_s}s" "${r}x" "<= 1.3x" "$(at_most "$r" 1.3)"
        memory_rows+=("$(printf '%-40s %7s KiB' "$files files [$count]" "$t_kib")")
        peak=$t_kib
        compare keep_state "$dir" "$topscan" "*.txt [$count]" -- "$least" "$count"
        r=$(ratio "$t_s" "$l_s")
        row "$files files [$count] rerun" "${t_s}s" "least work" "${l_s}s" "${r}x" "<= 1.3x" "$(at_most "$r" 1.3)"
        if [ "$t_kib" -gt "$peak" ]; then peak=$t_kib; fi
        if [ -z "${largest_peak:-}" ] || [ "$peak" -gt "$largest_peak" ]; then largest_peak=$peak; fi
        check_count=
    done
    # The Unix line rules, over the same files (their CR LF ends one line each there too).
    if wanted unix; then
        check_count=5
        compare fresh_state "$dir" "$topscan" --unix "*.txt [5]" -- "$least" --unix 5
        r=$(ratio "$t_s" "$l_s")
        row "$files files [5] --unix fresh" "${t_s}s" "least work" "${l_s}s" "${r}x" "<= 1.3x" "$(at_most "$r" 1.3)"
        check_count=
    fi
    # The summary alone against head writing the same topscan.out, the names handed over by xargs (a list of 100,000 names
    # exceeds the command-line limit of one head).
    if wanted head; then
        head_over() { printf '%s\0' *.txt | xargs -0 head -qn1 -- >"$1"; }
        export -f head_over
        check_count=1
        compare fresh_state "$dir" "$topscan" "*.txt [1]" -- bash -c 'head_over topscan.out'
        check_count=
        r=$(ratio "$t_s" "$l_s")
        row "$files files [1] against head" "${t_s}s" "head -qn1" "${l_s}s" "${r}x" "< 1x" "$(at_most "$r" 0.999)"
    fi
    # A cold page cache (dropped before every run, which needs root): TopScan against the plain
    # least work, and the least work reading 32 files ahead, for what reading ahead can give.
    if wanted cold && [ "$files" = "${file_counts[-1]}" ] && [ "$filesystem" != tmpfs ]; then
        if [ -w /proc/sys/vm/drop_caches ] && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
            cold=1 check_count=1
            compare fresh_state "$dir" "$topscan" "*.txt [1]" -- "$least" 1
            plain_s=$l_s topscan_cold_s=$t_s
            compare fresh_state "$dir" "$least" --ahead 32 1 -- "$least" 1
            ahead_s=$t_s
            cold=0 check_count=
            r=$(ratio "$topscan_cold_s" "$plain_s")
            row "$files files [1] cold cache" "${topscan_cold_s}s" "least work" "${plain_s}s" "${r}x" "<= 0.6x" "$(at_most "$r" 0.6)"
            r=$(ratio "$ahead_s" "$plain_s")
            row "  least work, 32 files ahead" "${ahead_s}s" "least work" "${plain_s}s" "${r}x" "" ""
        else
            echo "(cold page cache skipped: /proc/sys/vm/drop_caches cannot be written here)"
        fi
    fi
    discard "$dir"
done

# --- one big file -------------------------------------------------------------------------------

free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if ! wanted big; then
    :
elif [ "$free_kib" -lt $((big_mib * 4 * 1024)) ]; then
    echo "(skipping the big file: less than $((big_mib * 4)) MiB free under $work)"
else
    big=$work/big
    make_big_file "$big" "$big_mib"
    reset_big() { rm -f "$1"/*.lns "$1"/topscan.* "$1/copy.txt"; }
    check_count=$big_count
    compare reset_big "$big" "$topscan" "big.txt [$big_count]" -- "$least" "$big_count"
    check_count=
    cmp -s <(head -n "$big_count" "$big/big.txt") "$big/big.txt.lns" || { echo "big excerpt wrong" >&2; exit 1; }
    r=$(ratio "$t_s" "$l_s")
    row "$big_mib MiB file [$big_count]" "${t_s}s" "least work" "${l_s}s" "${r}x" "<= 1.5x" "$(at_most "$r" 1.5)"
    memory_rows+=("$(printf '%-40s %7s KiB' "$big_mib MiB file [$big_count]" "$t_kib")")
    for count in 1 1000; do
        compare reset_big "$big" "$topscan" "big.txt [$count]" -- cp big.txt copy.txt
        r=$(ratio "$t_s" "$l_s")
        row "$big_mib MiB file [$count]" "${t_s}s" "cp" "${l_s}s" "${r}x" "cp's speed" ""
    done
    rm -rf "$big"
fi

# --- start-up and a child per command -----------------------------------------------------------

# per_run COMMAND...: "WALL CPU" of one run, on average over LOOP runs in a row in an empty
# directory. Start-up is timed in batches; the fastest batch counts, and its processor time is
# shown too, since on a loaded machine the wall time of a start-up is mostly waiting.
empty=$work/empty
mkdir -p "$empty"
per_run() {
    local answer wall cpu
    answer=$(cd "$empty" && "$timed" --loop "$loop" /dev/null /dev/null "$@") || true
    read -r wall _ cpu <<<"$answer"
    echo "$wall $cpu"
}
declare -A startup_wall startup_cpu
startup_case() {  # startup_case NAME COMMAND...
    local name=$1 wall cpu
    shift
    read -r wall cpu <<<"$(per_run "$@")"
    if [ -z "${startup_wall[$name]:-}" ] || awk -v a="$wall" -v b="${startup_wall[$name]}" 'BEGIN { exit !(a < b) }'; then
        startup_wall[$name]=$wall
        startup_cpu[$name]=$cpu
    fi
}
startup_row() {  # startup_row NAME LABEL REFERENCE_NAME REFERENCE_LABEL [TARGET_RATIO]
    local r
    r=$(ratio "${startup_wall[$1]}" "${startup_wall[$3]}")
    row "$2" "$(micro "${startup_wall[$1]}")" "$4" "$(micro "${startup_wall[$3]}")" "${r}x" \
        "${5:+<= ${5}x}" "$([ -n "${5:-}" ] && at_most "$r" "$5")"
    printf '%-40s %12s %-16s %12s %7s\n' "  processor time" "$(micro "${startup_cpu[$1]}")" "" \
        "$(micro "${startup_cpu[$3]}")" "$(ratio "${startup_cpu[$1]}" "${startup_cpu[$3]}")x"
}
if wanted startup; then
    for ((run = 0; run < runs; run++)); do
        startup_case no_args "$topscan"
        startup_case head head /dev/null
        startup_case selection "$topscan" "nothing*.none"
        startup_case child "$interpreter" /C exit
        if [ -n "$before" ]; then
            startup_case no_args_before "$before/topscan"
            startup_case child_before "$before/topscan-cmd" /C exit
        fi
    done
    startup_row no_args "start-up, empty command line" head "head /dev/null" 1.2
    startup_row selection "start-up, selection listing nothing" head "head /dev/null"
    startup_row child "topscan-cmd /C exit" head "head /dev/null"
    if [ -n "$before" ]; then
        startup_row no_args "start-up against before" no_args_before "before"
        startup_row child "topscan-cmd /C exit against before" child_before "before"
    fi
fi

# A child per command: the run with COMSPEC naming topscan-cmd less the in-process run, divided
# by the commands (the listing and one copy per file).
per_command() {  # per_command TOPSCAN INTERPRETER: sets per_command_s
    local in_process= with_child=
    for ((run = 0; run < runs; run++)); do
        fresh_state "$children"
        timed_run "$children" "$1" "*.txt [1]"
        keep_fastest in_process "$run_s"
        fresh_state "$children"
        timed_run "$children" env COMSPEC="$2" "$1" "*.txt [1]"
        keep_fastest with_child "$run_s"
    done
    per_command_s=$(awk -v c="$with_child" -v i="$in_process" -v n="$child_files" 'BEGIN { printf "%.6f", (c - i) / (n + 1) }')
}
if wanted child; then
    children=$work/children
    make_small_files "$children" "$child_files"
    per_command "$topscan" "$interpreter"
    after_s=$per_command_s
    if [ -n "$before" ]; then
        per_command "$before/topscan" "$before/topscan-cmd"
        before_s=$per_command_s
        label="before (same run)"
    else
        before_s=$(awk -v us="$child_before_us" 'BEGIN { printf "%.6f", us / 1e6 }')
        label="before (given)"
    fi
    r=$(ratio "$before_s" "$after_s")
    row "child per command ($child_files files [1])" "$(micro "$after_s")" "$label" "$(micro "$before_s")" \
        "${r}x" ">= 2x faster" "$(at_least "$r" 2)"
    discard "$children"
fi

# --- memory -------------------------------------------------------------------------------------

echo
echo "Peak memory of TopScan (limit $memory_limit_kib KiB up to 100,000 listed names)"
printf '%s\n' "${memory_rows[@]}"
if [ -n "${largest_peak:-}" ]; then
    printf '%-40s %7s KiB  %s\n' "largest, up to ${file_counts[-1]} files" "$largest_peak" \
        "$( [ "$largest_peak" -lt "$memory_limit_kib" ] && echo PASS || echo MISS)"
fi
if [ "$million" = 1 ]; then
    many=$work/million
    mkdir -p "$many"
    python3 -c 'import os, sys
os.chdir(sys.argv[1])
for n in range(1000000):
    open(f"m{n:07d}.txt", "w").close()' "$many"
    timed_run "$many" "$topscan" "*.txt [1]"
    printf '%-40s %7s KiB  (%s s)\n' "1,000,000 empty files [1]" "$run_kib" "$run_s"
    rm -rf "$many"
fi

# --- system calls per file ----------------------------------------------------------------------

if wanted syscalls && command -v strace >/dev/null; then
    echo
    echo "System calls per file (strace -c -f over 1,000 files, start-up included)"
    traced=$work/traced
    make_small_files "$traced" 1000
    calls_per_file() {  # calls_per_file OUT COMMAND...: the strace summary, divided by 1,000
        (cd "$traced" && strace -f -c -o "$1" "${@:2}" >/dev/null 2>&1) || true
    }
    for count in 1 5; do
        fresh_state "$traced"
        calls_per_file "$work/t.strace" "$topscan" "*.txt [$count]"
        fresh_state "$traced"
        calls_per_file "$work/l.strace" "$least" "$count"
        awk -v count="$count" '
            function read(file, into,   line, n, f) {
                while ((getline line < file) > 0) {
                    n = split(line, f)
                    if (f[1] ~ /^[0-9.]+$/ && n >= 5) { into[f[n]] += f[4]; names[f[n]] = 1 }
                    else if (f[n] == "total") into["total"] += f[3]
                }
            }
            BEGIN {
                read(ARGV[1], t); read(ARGV[2], l)
                printf "  [%s]  total %6.1f  against %6.1f\n", count, t["total"] / 1000, l["total"] / 1000
                line = ""
                for (name in names)
                    if (name != "total" && (t[name] >= 100 || l[name] >= 100))
                        line = line sprintf("  %s %.1f/%.1f", name, t[name] / 1000, l[name] / 1000)
                print "       " line
            }' "$work/t.strace" "$work/l.strace"
    done
    discard "$traced"
fi

# The small helpers written for speed against the plain standard form of the same work, on the
# inputs the program gives them (bench/micro_work.cc); no file system in it, so it runs once when
# several are measured.
if wanted micro && { [ -z "$table" ] || [ "${table##*/}" = 1 ]; }; then
    micro_rounds=$((runs < 5 ? 5 : runs))
    echo
    echo "Helpers against their plain forms (fastest of $micro_rounds rounds; plain/helper above 1: the helper pays)"
    "${CXX:-c++}" -std=c++20 -O2 -I"$root/src" -o "$tools/micro_work" "$root/bench/micro_work.cc" \
        "$root/src/shell/name_pattern.cc" "$root/src/shell/name_list.cc"
    "$tools/micro_work" "$micro_rounds"
fi
