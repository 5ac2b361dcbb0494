#!/usr/bin/env bash
# The Windows build under Wine: cmd.exe's listing and copies done in process (COMSPEC naming the
# system's cmd.exe) against the real cmd.exe started for every command (a copy of it, named by
# its full path), and the Linux build on the same files with its bundled interpreter in process.
#
#   bench/windows-in-process.sh [--files N] [--child-files N] [--runs N] [--before EXE]
#                               [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#
# N files (default 2,000) of 1 to 20 CR LF lines, selected as "*.txt [3]": one listing and two
# copies per file. The child is timed on --child-files files (default 20: every command starts
# cmd.exe, which under Wine costs tens of milliseconds) and shown per command; the in-process run
# and the Linux build on all N. Targets: N=2,000 in process under 5 s and within 10 times of the
# Linux build; per command in process within 5 times of the Linux build's.
set -euo pipefail
cd "$(dirname "$0")/.."
files=2000
child_files=20
runs=1
before_exe=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --child-files) child_files=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --before) before_exe=$(realpath "$2"); shift 2 ;;
    *) break ;;
  esac
done
windows_build=${1:-build-windows}
linux_build=${2:-build}
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/$windows_build/wine-prefix}
topscan_exe=$PWD/$windows_build/topscan.exe
topscan_linux=$PWD/$linux_build/topscan
[[ -x $topscan_linux ]] || { echo "no Linux build at $linux_build"; exit 1; }
[[ -f $topscan_exe ]] || { echo "no Windows build at $windows_build"; exit 1; }
[[ -z $before_exe || -f $before_exe ]] || { echo "no earlier build at $before_exe"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/topscan-winbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$WINEPREFIX/drive_c/windows/system32/cmd.exe" "$work/real-cmd.exe"
real_cmd="Z:${work//\//\\}\\real-cmd.exe"

make_files() {  # directory count
  mkdir -p "$1"
  for ((i = 0; i < $2; i++)); do
    lines=$(( (i % 20) + 1 ))
    for ((l = 1; l <= lines; l++)); do printf 'line %d of file %d\r\n' "$l" "$i"; done >"$1/f$i.txt"
  done
}

# The exit code 2 of a selection that lists nothing (the empty directory) is expected.
seconds() {  # command...: wall seconds of one run
  local start end status=0
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  if [[ $status -ne 0 && ( $status -ne 2 || $(pwd) != "$work/none" ) ]]; then echo "exit $status from: $*" >&2; fi
  echo "$end - $start" | bc -l
}

fresh() {  # directory: the files as made, nothing of an earlier run
  rm -f "$1"/*.lns "$1"/topscan.*
}

fastest() {  # directory command...: the fastest of $runs runs in the directory, each on fresh files
  local directory=$1 best="" time
  shift
  for ((run = 0; run < runs; run++)); do
    fresh "$directory"
    time=$(cd "$directory" && seconds "$@")
    if [[ -z $best ]] || (( $(echo "$time < $best" | bc -l) )); then best=$time; fi
  done
  echo "$best"
}

# The Wine server stays up between the runs, so that no run pays for starting it.
wineserver -p 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 || true

make_files "$work/all" "$files"
make_files "$work/few" "$child_files"
mkdir -p "$work/none"
commands_all=$((1 + 2 * files))
commands_few=$((1 + 2 * child_files))

# Wine takes COMSPEC from its registry, whatever the Unix environment says: each run is started
# by a cmd.exe that sets it first (the same one start for both ways).
system_cmd='C:\windows\system32\cmd.exe'
windows_path() {  # Unix path: the same as Windows names it
  local path="Z:$1"
  echo "${path//\//\\}"
}
with_comspec() {  # COMSPEC EXE: one run of EXE over *.txt [3] in the current directory
  wine cmd /c "set COMSPEC=$1&& $(windows_path "$2") *.txt [3]"
}
in_process_empty=$(fastest "$work/none" with_comspec "$system_cmd" "$topscan_exe")
in_process_all=$(fastest "$work/all" with_comspec "$system_cmd" "$topscan_exe")

# On a terminal (a pseudo terminal made by script), as a user sees a run: there every question to
# the console and every line written to it is a request to Wine's console, and to the server.
on_terminal() {  # EXE: one run of EXE over *.txt [3] in the current directory, on a terminal
  printf '#!/usr/bin/env bash\nwine cmd /c "set COMSPEC=%s&& %s *.txt [3]"\n' "$system_cmd" "$(windows_path "$1")" \
    >"$work/on-terminal.sh"
  chmod +x "$work/on-terminal.sh"
  script -qec "$work/on-terminal.sh" /dev/null
}
terminal_all="" before_terminal_all=""
if command -v script >/dev/null; then
  terminal_all=$(fastest "$work/all" on_terminal "$topscan_exe")
  if [[ -n $before_exe ]]; then before_terminal_all=$(fastest "$work/all" on_terminal "$before_exe"); fi
fi

# Each request to the Wine server wakes it, and it wakes the program again: where the two run on
# different processors of a virtual machine, most of a request's time is the idle processors'
# waking up, not the work. The same runs with the server and the program held on one processor
# show the work itself (where taskset is there and more than one processor is).
pinned_all="" pinned_empty=""
server=$(pgrep -n -x wineserver64 || pgrep -n -x wineserver || true)
if command -v taskset >/dev/null && [[ -n $server && $(nproc) -gt 1 ]]; then
  processor=$(( $(nproc) - 1 ))
  taskset -a -p -c "$processor" "$server" >/dev/null
  pinned_empty=$(fastest "$work/none" taskset -c "$processor" bash -c "$(declare -f with_comspec windows_path); with_comspec '$system_cmd' '$topscan_exe'")
  pinned_all=$(fastest "$work/all" taskset -c "$processor" bash -c "$(declare -f with_comspec windows_path); with_comspec '$system_cmd' '$topscan_exe'")
  taskset -a -p -c "0-$processor" "$server" >/dev/null
fi
if [[ -n $before_exe ]]; then
  before_empty=$(fastest "$work/none" with_comspec "$system_cmd" "$before_exe")
  before_all=$(fastest "$work/all" with_comspec "$system_cmd" "$before_exe")
fi
child_empty=$(fastest "$work/none" with_comspec "$real_cmd" "$topscan_exe")
child_few=$(fastest "$work/few" with_comspec "$real_cmd" "$topscan_exe")
linux_empty=$(fastest "$work/none" "$topscan_linux" '*.txt [3]')
linux_all=$(fastest "$work/all" "$topscan_linux" '*.txt [3]')

per_command_ms() {  # total empty commands
  echo "scale=3; ($1 - $2) * 1000 / $3" | bc -l
}
in_process_per=$(per_command_ms "$in_process_all" "$in_process_empty" "$commands_all")
child_per=$(per_command_ms "$child_few" "$child_empty" "$commands_few")
linux_per=$(per_command_ms "$linux_all" "$linux_empty" "$commands_all")

printf '%-56s %10s\n' "case" "seconds"
if [[ -n $before_exe ]]; then
  printf '%-56s %10.3f\n' "Windows in process before, $files files [3]" "$before_all"
fi
printf '%-56s %10.3f\n' "Windows in process, $files files [3]" "$in_process_all"
printf '%-56s %10.3f\n' "Windows child cmd.exe, $child_files files [3]" "$child_few"
printf '%-56s %10.1f\n' "Windows child cmd.exe, $files files [3] (per command)" \
  "$(echo "$child_empty + $child_per * $commands_all / 1000" | bc -l)"
printf '%-56s %10.3f\n' "Linux bundled in process, $files files [3]" "$linux_all"
printf '%-56s %10s\n' "per command (ms): in process / child / Linux" "$in_process_per / $child_per / $linux_per"
if [[ -n $before_exe ]]; then
  before_per=$(per_command_ms "$before_all" "$before_empty" "$commands_all")
  printf '%-56s %10s\n' "per command (ms), in process before" "$before_per"
  printf '%-56s %10.2f\n' "ratio before / now, $files files" "$(echo "$before_all / $in_process_all" | bc -l)"
fi
printf '%-56s %10.1f\n' "ratio Windows in process / Linux, $files files (target 10)" "$(echo "$in_process_all / $linux_all" | bc -l)"
printf '%-56s %10.1f\n' "ratio in process / Linux, per command (target 5)" "$(echo "$in_process_per / $linux_per" | bc -l)"
printf '%-56s %10.1f\n' "ratio child / in process, per command" "$(echo "$child_per / $in_process_per" | bc -l)"
if [[ -n $terminal_all ]]; then
  if [[ -n $before_terminal_all ]]; then
    printf '%-56s %10.3f\n' "Windows in process on a terminal before, $files files [3]" "$before_terminal_all"
  fi
  printf '%-56s %10.3f\n' "Windows in process on a terminal, $files files [3]" "$terminal_all"
fi
if [[ -n $pinned_all ]]; then
  pinned_per=$(per_command_ms "$pinned_all" "$pinned_empty" "$commands_all")
  printf '%-56s %10.3f\n' "Windows in process on one processor, $files files [3]" "$pinned_all"
  printf '%-56s %10s\n' "per command (ms) on one processor" "$pinned_per"
  printf '%-56s %10.1f\n' "ratio on one processor / Linux, $files files (target 10)" "$(echo "$pinned_all / $linux_all" | bc -l)"
  printf '%-56s %10.1f\n' "ratio on one processor / Linux, per command (target 5)" "$(echo "$pinned_per / $linux_per" | bc -l)"
fi
