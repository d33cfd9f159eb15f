#!/usr/bin/env bash
# Times `fixrec sort` against GNU sort on the same file of 100-byte records in the
# sort-benchmark layout (10-byte printable key, 3 % of keys repeating earlier ones), with
# the same number of threads, once with memory for everything and once with 32 MiB, both
# with a temporary folder. Also times `cat` of the file into a file: reading and writing
# the data once, the floor for any sort. Every run is a fresh process on a file already in
# the page cache; each case runs ROUNDS times, interleaved, and the medians are reported.
# The outputs are compared byte for byte with GNU sort's stable order.
#
# Usage: bench/filesort/compare_with_gnu_sort.sh [BUILD_DIR] [RECORDS] [ROUNDS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_records)
#   RECORDS    default 2000000 (200 MB)
#   ROUNDS     default 5
set -euo pipefail
build=${1:-build/release}
records=${2:-2000000}
rounds=${3:-5}
fixrec=$build/tool/fixrec
make_records=$build/bench/filesort/make_records
threads=$(nproc)
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make_records" "$records" 3 >"$work/in.dat"
bytes=$(stat -c %s "$work/in.dat")
separator=$(printf '\001')  # never in a printable key: the whole line is field 1

# case name -> command (output into $work/out.CASE)
declare -A command=(
  [cat]="cat $work/in.dat > $work/out.cat"
  [gnu-all]="LC_ALL=C sort -s -t '$separator' -k1.1,1.10 --parallel=$threads -S 2G -T $work/tmp -o $work/out.gnu-all $work/in.dat"
  [fixrec-all]="$fixrec sort --record-length 100 --key 0,10,char --threads $threads --memory 2G -T $work/tmp -o $work/out.fixrec-all $work/in.dat"
  [gnu-32M]="LC_ALL=C sort -s -t '$separator' -k1.1,1.10 --parallel=$threads -S 32M -T $work/tmp -o $work/out.gnu-32M $work/in.dat"
  [fixrec-32M]="$fixrec sort --record-length 100 --key 0,10,char --threads $threads --memory 32M -T $work/tmp -o $work/out.fixrec-32M $work/in.dat"
)
cases=(cat gnu-all fixrec-all gnu-32M fixrec-32M)

for ((round = 1; round <= rounds; ++round)); do
  for name in "${cases[@]}"; do
    /usr/bin/time -f "%e %M" -o "$work/time" bash -c "${command[$name]}"
    cat "$work/time" >>"$work/times.$name"
  done
done

cmp "$work/out.gnu-all" "$work/out.fixrec-all"
cmp "$work/out.gnu-32M" "$work/out.fixrec-32M"
cmp "$work/out.gnu-all" "$work/out.gnu-32M"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { cut -d' ' -f1 "$work/times.$1" | median; }
peak_mib() { cut -d' ' -f2 "$work/times.$1" | sort -n | tail -1 | awk '{printf "%.1f", $1 / 1024}'; }
rate() { awk -v b="$bytes" -v s="$1" 'BEGIN {printf "%.0f", b / 1048576 / s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

cat_s=$(seconds cat)
echo "$records records of 100 bytes ($bytes bytes), $threads threads, median of $rounds rounds"
echo "outputs identical to GNU sort -s: yes"
printf "%-8s %10s %10s %14s %12s %12s %16s\n" case "GNU s" "fixrec s" "fixrec/GNU" "fixrec MB/s" "cat MB/s" "fixrec peak MiB"
for memory in all 32M; do
  gnu_s=$(seconds "gnu-$memory")
  fixrec_s=$(seconds "fixrec-$memory")
  printf "%-8s %10s %10s %14s %12s %12s %16s\n" "$memory" "$gnu_s" "$fixrec_s" \
    "$(ratio "$fixrec_s" "$gnu_s")" "$(rate "$fixrec_s")" "$(rate "$cat_s")" "$(peak_mib "fixrec-$memory")"
done
echo "bar: fixrec/GNU at most 0.33 in both cases; peak memory of the 32M case at most 32 MiB"
