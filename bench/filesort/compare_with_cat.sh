#!/usr/bin/env bash
# Times `fixrec sort` on each thread count of a list against `cat` of the same file into a
# new file, the cost of moving the bytes once and the floor for any sort: once with memory
# for the whole file and once with less (one eighth of the file unless given), both with a
# temporary folder. fixrec writes its output to the disk before the output takes its name, which
# `cat` does not; `cat-fsync` (cat, then `sync FILE`, an fsync of the new file) is that
# same floor with the output on the disk, and fixrec is shown against both. The file holds
# 100-byte records in the sort-benchmark layout and is read once before timing, so that
# every run finds it in the page cache; before each case, what earlier cases left unwritten
# is written out, so that it does not slow the case. Each case runs ROUNDS times,
# interleaved; the median of each is reported with the fastest and slowest beside it, and
# fixrec's output is checked to be in order and to hold as many bytes as the input. Where
# the disk has too little room for the input, the outputs and the temporary runs, the
# benchmark says so and does nothing. With BEFORE set to another build's fixrec, each fixrec
# case also runs with it (cases "before-..."), interleaved with the others, so that a change
# is measured against the program before it in the same run.
#
# Usage: bench/filesort/compare_with_cat.sh [BUILD_DIR] [RECORDS] [ROUNDS] [THREADS] [LESS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_records)
#   RECORDS    default 10000000 (1 GB); 50000000 is the 5 GB case
#   ROUNDS     default 3
#   THREADS    thread counts, comma-separated; "default" runs without --threads, on every
#              core (default: 2)
#   LESS       the smaller --memory (default: the file size / 8), e.g. 1G
set -euo pipefail
build=${1:-build/release}
records=${2:-10000000}
rounds=${3:-3}
IFS=, read -r -a thread_counts <<<"${4:-2}"
fixrec=$build/tool/fixrec
make_records=$build/bench/filesort/make_records
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work_parent=${TMPDIR:-/tmp}
bytes=$((records * 100))
# The input, two cat outputs and one fixrec output at a time, the runs of the smaller memory.
needed=$((bytes * 5))
room=$(($(df --output=avail -B1 "$work_parent" | tail -1)))
if [ "$room" -lt "$needed" ]; then
  echo "skipped: $records records need $needed bytes in $work_parent, which has $room"
  exit 0
fi
work=$(mktemp -d "$work_parent/fixrec-cat-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make_records" "$records" 3 >"$work/in.dat"
cat "$work/in.dat" >/dev/null
whole=$((bytes * 3 / 2 + (256 << 20)))  # the file, the library's work and some room
less=${5:-$((bytes / 8))}

declare -A command=(
  [cat]="cat $work/in.dat > $work/out.cat"
  [cat-fsync]="cat $work/in.dat > $work/out.cat-fsync && sync $work/out.cat-fsync"
)
cases=(cat cat-fsync)
for threads in "${thread_counts[@]}"; do
  option="--threads $threads"
  [ "$threads" = default ] && option=""
  for memory in all less; do
    name=fixrec-$memory-$threads
    limit=$whole
    [ $memory = less ] && limit=$less
    arguments="sort --record-length 100 --key 0,10,char $option --memory $limit -T $work/tmp -o $work/out.fixrec $work/in.dat"
    command[$name]="$fixrec $arguments"
    cases+=("$name")
    if [ -n "${BEFORE:-}" ]; then
      command[before-$memory-$threads]="$BEFORE $arguments"
      cases+=("before-$memory-$threads")
    fi
  done
done

for ((round = 1; round <= rounds; ++round)); do
  for name in "${cases[@]}"; do
    rm -f "$work/out.cat" "$work/out.cat-fsync" "$work/out.fixrec"
    sync
    /usr/bin/time -f "%e" -o "$work/time" bash -c "${command[$name]}"
    cat "$work/time" >>"$work/times.$name"
    if [[ $name != cat* && $round == 1 ]]; then
      [ "$(stat -c %s "$work/out.fixrec")" -eq "$bytes" ] || { echo "$name: wrong size" >&2; exit 1; }
      "$fixrec" check --record-length 100 --key 0,10,char "$work/out.fixrec"
    fi
  done
done

median() { sort -n "$work/times.$1" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}'; }
best() { sort -n "$work/times.$1" | head -1; }
worst() { sort -n "$work/times.$1" | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
cat_s=$(median cat)
fsync_s=$(median cat-fsync)
echo "$records records of 100 bytes ($bytes bytes), less memory $less, median of $rounds rounds," \
  "nproc $(nproc), uptime:$(uptime | sed 's/.*load/ load/')"
printf "%-22s %9s %17s %8s %12s\n" case "median s" "fastest-slowest" "/ cat" "/ cat-fsync"
for name in "${cases[@]}"; do
  printf "%-22s %9s %8s-%-8s %8s %12s\n" "$name" "$(median "$name")" "$(best "$name")" \
    "$(worst "$name")" "$(ratio "$(median "$name")" "$cat_s")" "$(ratio "$(median "$name")" "$fsync_s")"
done
