#!/usr/bin/env bash
# Times an OUTFIL report against a plain copy of the same records.
#
# The records are those of batch_job_bench.sh (100 bytes, see make_batch_records.cpp),
# packed, sorted once on their key before the timing, so that the key's first 7 digits
# make sections of about 4,000 records. The report: a report header with the date, a page
# header with the page number on pages of 60 lines, a section header and trailer for
# each section (its count and the total and average of the packed amount, edited with
# M12), a page trailer with the page's count, and a report trailer with the count, the
# total, the least and the greatest amount; every record is a data line. Against `fixrec
# copy` of the same file. Every run is a fresh process on a file in the page cache; the
# cases run ROUNDS times, interleaved, and the median and the spread (lowest-highest
# ratio over rounds) are reported.
#
# Usage: bench/filesort/report_bench.sh [BUILD_DIR] [RECORDS] [ROUNDS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_batch_records)
#   RECORDS    default 2000000 (200 MB)
#   ROUNDS     default 5
set -euo pipefail
. "$(dirname "$0")/timing.sh"
build=${1:-build/release}
records=${2:-2000000}
rounds=${3:-5}
fixrec=$build/tool/fixrec
make_records=$build/bench/filesort/make_batch_records
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-report-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$make_records" "$records" packed >"$work/unsorted.dat"
"$fixrec" sort --record-length 100 --key 0,10,char -o "$work/sorted.dat" "$work/unsorted.dat"
rm "$work/unsorted.dat"

cat >"$work/report.ctl" <<'CONTROL'
  OUTFIL HEADER1=(30:'Amounts by key group',/,30:DATE=(4MD-),X,TIME),
         HEADER2=(1:'Key group',40:'Page',PAGE),LINES=60,
         SECTIONS=(1,7,SKIP=1L,HEADER3=('Group ',1,7),
                   TRAILER3=('Records',COUNT,X,'total',TOT=(12,5,PD,M12),X,
                             'average',AVG=(12,5,PD,M12))),
         TRAILER2=('On this page',COUNT),
         TRAILER1=('All records',COUNT15,/,'Total',TOT=(12,5,PD,M12),/,
                   'Least',MIN=(12,5,PD,M12),X,'greatest',MAX=(12,5,PD,M12))
CONTROL

opts="--record-length 100"
declare -A command=(
  [copy]="$fixrec copy $opts -o $work/out.copy $work/sorted.dat"
  [report]="$fixrec copy $opts --control $work/report.ctl -o $work/out.report $work/sorted.dat"
)
cases=(copy report)

time_cases "$rounds"

# Every record is a data line of the report, besides its headers and trailers.
lines=$(($(stat -c %s "$work/out.report") / 101))
[ "$lines" -gt "$records" ] || { echo "the report has $lines lines for $records records" >&2; exit 1; }

echo "$records records of 100 bytes, $(nproc) cores, median of $rounds rounds"
echo "report: $lines lines of 101 bytes"
printf "%-32s %10s %10s %8s %12s %6s\n" case "report s" "copy s" ratio spread bar
printf "%-32s %10s %10s %8s %12s %6s\n" "report with sections / copy" "$(seconds report)" \
  "$(seconds copy)" "$(ratio "$(seconds report)" "$(seconds copy)")" "$(spread report copy)" 1.25
