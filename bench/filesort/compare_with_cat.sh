#!/usr/bin/env bash
# Times `fixrec sort --threads 2` against `cat` of the same file into a new file, the cost
# of moving the bytes once and the floor for any sort: once with memory for the whole file
# and once with memory for one eighth of it (the file size / 8), both with a temporary
# folder. fixrec writes its output to the disk before the output takes its name, which
# `cat` does not; `cat-fsync` (cat, then `sync FILE`, an fsync of the new file) is that
# same floor with the output on the disk, and fixrec is shown against both. The file holds
# 100-byte records in the sort-benchmark layout and is read once before timing, so that
# every run finds it in the page cache; before each case, what earlier cases left unwritten
# is written out, so that it does not slow the case. Each case runs ROUNDS times,
# interleaved; the best time of each is reported with the slowest beside it, and fixrec's
# output is checked to be in order and to hold as many bytes as the input.
#
# Usage: bench/filesort/compare_with_cat.sh [BUILD_DIR] [RECORDS] [ROUNDS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_records)
#   RECORDS    default 10000000 (1 GB)
#   ROUNDS     default 3
set -euo pipefail
build=${1:-build/release}
records=${2:-10000000}
rounds=${3:-3}
fixrec=$build/tool/fixrec
make_records=$build/bench/filesort/make_records
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-cat-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make_records" "$records" 3 >"$work/in.dat"
bytes=$(stat -c %s "$work/in.dat")
cat "$work/in.dat" >/dev/null
whole=$((bytes * 3 / 2 + (256 << 20)))  # the file, the library's work and some room
eighth=$((bytes / 8))

declare -A command=(
  [cat]="cat $work/in.dat > $work/out.cat"
  [cat-fsync]="cat $work/in.dat > $work/out.cat-fsync && sync $work/out.cat-fsync"
  [fixrec-all]="$fixrec sort --record-length 100 --key 0,10,char --threads 2 --memory $whole -T $work/tmp -o $work/out.fixrec-all $work/in.dat"
  [fixrec-eighth]="$fixrec sort --record-length 100 --key 0,10,char --threads 2 --memory $eighth -T $work/tmp -o $work/out.fixrec-eighth $work/in.dat"
)
cases=(cat cat-fsync fixrec-all fixrec-eighth)

for ((round = 1; round <= rounds; ++round)); do
  for name in "${cases[@]}"; do
    rm -f "$work/out.$name"
    sync
    /usr/bin/time -f "%e" -o "$work/time" bash -c "${command[$name]}"
    cat "$work/time" >>"$work/times.$name"
  done
done

for name in fixrec-all fixrec-eighth; do
  [ "$(stat -c %s "$work/out.$name")" -eq "$bytes" ] || { echo "$name: wrong size" >&2; exit 1; }
done
cmp "$work/out.fixrec-all" "$work/out.fixrec-eighth"
"$fixrec" check --record-length 100 --key 0,10,char "$work/out.fixrec-all"

best() { sort -n "$work/times.$1" | head -1; }
worst() { sort -n "$work/times.$1" | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
cat_s=$(best cat)
fsync_s=$(best cat-fsync)
echo "$records records of 100 bytes ($bytes bytes), 2 threads, best of $rounds rounds, uptime:$(uptime | sed 's/.*load/ load/')"
printf "%-14s %10s %10s %8s %12s\n" case "best s" "slowest s" "/ cat" "/ cat-fsync"
for name in "${cases[@]}"; do
  printf "%-14s %10s %10s %8s %12s\n" "$name" "$(best "$name")" "$(worst "$name")" \
    "$(ratio "$(best "$name")" "$cat_s")" "$(ratio "$(best "$name")" "$fsync_s")"
done
echo "bars: fixrec-all at most 4 x cat, fixrec-eighth at most 5 x cat"
