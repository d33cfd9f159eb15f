#!/usr/bin/env bash
# Times a SUM job on EBCDIC zoned fields against the same job on ASCII zoned fields.
#
# The records are those of batch_job_bench.sh in their text form (see
# make_batch_records.cpp): a 10-digit key, 'Y' or 'N' in byte 11, a 9-digit zoned amount
# in bytes 12-20, filler letters, a line feed. The EBCDIC file is the same file with every
# digit and letter translated into EBCDIC code page 037, so both jobs see the same keys,
# groups and sums. The job keeps the 'Y' records, sorts them on their key, adds the
# amounts of equal keys and writes the first 59 bytes and the line end; the EBCDIC job
# runs it with --charset ebcdic. The EBCDIC output translated back must equal the ASCII
# output byte for byte. Every run is a fresh process on a file in the page cache; the two
# cases run ROUNDS times, interleaved; medians and the spread of the per-round ratios are
# reported.
#
# Usage: bench/filesort/ebcdic_sum_bench.sh [BUILD_DIR] [RECORDS] [ROUNDS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_batch_records)
#   RECORDS    default 2000000 (200 MB)
#   ROUNDS     default 5
set -euo pipefail
build=${1:-build/release}
records=${2:-2000000}
rounds=${3:-5}
fixrec=$build/tool/fixrec
make_records=$build/bench/filesort/make_batch_records
threads=$(nproc)
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-ebcdic-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make_records" "$records" text >"$work/ascii.dat"
# Digits, letters and 'Y'/'N' into code page 037, and back.
ascii_set='0-9a-iA-Ij-rJ-Rs-zS-Z'
ebcdic_set='\360-\371\201-\211\301-\311\221-\231\321-\331\242-\251\342-\351'
LC_ALL=C tr "$ascii_set" "$ebcdic_set" <"$work/ascii.dat" >"$work/ebcdic.dat"

cat >"$work/ascii.ctl" <<'CONTROL'
  INCLUDE COND=(11,1,CH,EQ,C'Y')
  SORT FIELDS=(1,10,CH,A)
  SUM FIELDS=(12,9,ZD)
  OUTREC BUILD=(1,59,100,1)
CONTROL

options="--record-length 100 --threads $threads -T $work/tmp --memory 2G --control $work/ascii.ctl"
declare -A command=(
  [ascii]="$fixrec sort $options -o $work/out.ascii $work/ascii.dat"
  [ebcdic]="$fixrec sort $options --charset ebcdic -o $work/out.ebcdic $work/ebcdic.dat"
)
cases=(ascii ebcdic)
for ((round = 1; round <= rounds; ++round)); do
  for name in "${cases[@]}"; do
    /usr/bin/time -f "%e" -o "$work/time" bash -c "${command[$name]}"
    cat "$work/time" >>"$work/times.$name"
  done
done

LC_ALL=C tr "$ebcdic_set" "$ascii_set" <"$work/out.ebcdic" | cmp - "$work/out.ascii"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { median <"$work/times.$1"; }
spread() {
  paste "$work/times.$1" "$work/times.$2" |
    awk '{r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r}
         END {printf "%.2f-%.2f", lo, hi}'
}
echo "$records records of 100 bytes, $threads threads (nproc), median of $rounds rounds"
echo "EBCDIC output, translated back, identical to the ASCII output: yes"
printf "%-34s %10s %10s %8s %12s %6s\n" case "EBCDIC s" "ASCII s" ratio spread bar
printf "%-34s %10s %10s %8s %12s %6s\n" "SUM job, EBCDIC / ASCII zoned" "$(seconds ebcdic)" \
  "$(seconds ascii)" "$(awk -v a="$(seconds ebcdic)" -v b="$(seconds ascii)" \
  'BEGIN {printf "%.2f", a / b}')" "$(spread ebcdic ascii)" 1.10
