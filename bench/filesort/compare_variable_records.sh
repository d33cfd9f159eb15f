#!/usr/bin/env bash
# Times `fixrec sort` on variable-length records:
#   - VB records against fixed-length records of the same total size and the same 10-byte
#     keys (make_variable_records vb / fixed), both sorted on the key, in memory;
#   - text lines against GNU sort ordering the same bytes on the same 10-byte prefix
#     (LC_ALL=C sort -s -t SEP -k1.1,1.10, SEP a byte the data lack), with the same
#     threads and memory.
# Every run is a fresh process on files already in the page cache; for each thread count
# the cases run ROUNDS times, interleaved, and the median seconds with their lowest and
# highest are reported, each ratio with the lowest and highest of the rounds' ratios, and
# the load of the machine before and after. The line outputs are compared byte for byte
# with GNU sort's.
#
# Usage: bench/filesort/compare_variable_records.sh [BUILD_DIR] [LINES] [ROUNDS] [THREADS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_variable_records)
#   LINES      lines, and records of each fixed and VB file (default 10000000)
#   ROUNDS     default 5
#   THREADS    thread counts for both programs, one measurement each, as a list
#              (default: "4 8 nproc")
set -euo pipefail
build=${1:-build/release}
count=${2:-10000000}
rounds=${3:-5}
thread_list=${4:-"4 8 $(nproc)"}
fixrec=$build/tool/fixrec
make=$build/bench/filesort/make_variable_records
for program in "$fixrec" "$make" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make" fixed "$count" >"$work/in.fixed"
"$make" vb "$count" >"$work/in.vb"
"$make" lines "$count" >"$work/in.lines"
separator=$(printf '\001')
cases=(fixed vb gnu-lines fixrec-lines)
cat "$work"/in.* >/dev/null  # into the page cache

source "$(dirname "$0")/timing.sh"
# The lowest and highest seconds of a case.
range() { sort -n "$work/times.$1" | awk 'NR == 1 {l = $1} {h = $1} END {printf "%s-%s", l, h}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "$count records each; fixed $(stat -c %s "$work/in.fixed") bytes, VB $(stat -c %s "$work/in.vb") bytes, lines $(stat -c %s "$work/in.lines") bytes"
echo "nproc $(nproc), median of $rounds rounds (lowest-highest; for a ratio, of the rounds' ratios)"
for threads in $thread_list; do
  common="--threads $threads --memory 4G -T $work/tmp"
  declare -A command=(
    [fixed]="$fixrec sort --record-length 100 --key 0,10,char $common -o $work/out.fixed $work/in.fixed"
    [vb]="$fixrec sort --record-format VB --record-length 200 --key 4,10,char $common -o $work/out.vb $work/in.vb"
    [gnu-lines]="LC_ALL=C sort -s -t '$separator' -k1.1,1.10 --parallel=$threads -S 4G -T $work/tmp -o $work/out.gnu-lines $work/in.lines"
    [fixrec-lines]="$fixrec sort --record-format lines --key 0,10,char $common -o $work/out.fixrec-lines $work/in.lines"
  )
  rm -f "$work"/times.*
  before=$(load)
  time_cases
  cmp "$work/out.gnu-lines" "$work/out.fixrec-lines"
  echo
  echo "$threads threads; load average (1, 5, 15 min) $before before, $(load) after"
  echo "line outputs identical to GNU sort -s: yes"
  printf "%-14s %10s %14s\n" case "median s" "lowest-highest"
  for name in "${cases[@]}"; do printf "%-14s %10s %14s\n" "$name" "$(seconds "$name")" "$(range "$name")"; done
  echo "VB / fixed:        $(ratio "$(seconds vb)" "$(seconds fixed)") ($(spread vb fixed))  (bar: at most 1.5)"
  echo "lines / GNU sort:  $(ratio "$(seconds fixrec-lines)" "$(seconds gnu-lines)") ($(spread fixrec-lines gnu-lines))  (bar: at most 0.2)"
done
