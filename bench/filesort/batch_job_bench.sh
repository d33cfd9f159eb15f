#!/usr/bin/env bash
# Times a batch job against plain `fixrec sort` of the same input, and the same job on
# text records against a pipeline of GNU tools that gives the same bytes.
#
# The job, on 100-byte records (see make_batch_records.cpp): keep the records whose byte
# 11 is 'Y' (about half), sort them on their 10-byte key, add the amounts of equal keys
# into the first record (packed, or zoned digits on text records), and write the first
# 59 bytes and the line end (40 bytes dropped). The packed job and plain `fixrec sort`
# run with memory for everything and with 32 MiB; the text job and the GNU pipeline
# (awk select | LC_ALL=C sort -s | awk sum | cut) with memory for everything. Every run
# is a fresh process on a file in the page cache; the cases run ROUNDS times,
# interleaved, and the medians and the spread (lowest-highest ratio over rounds) are
# reported. The text job's output is compared byte for byte with the pipeline's.
#
# A second job reformats every record on its way out, as report decks do: the same sort,
# then an IFTHEN that numbers every record (SEQNUM), and OVERLAYs the amount of the 'Y'
# records edited with a mask (M12) and a constant on the others; against the plain sort.
#
# The text job runs too on the same records in EBCDIC (every digit and letter translated
# into code page 037, so the keys, groups and sums are the same) with --charset ebcdic: a
# SUM on EBCDIC zoned fields against the same SUM on ASCII ones. Its output translated
# back must equal the text job's.
#
# A third job sorts on the same key as an AQ key, through an ALTSEQ table that moves the
# digits '0'-'9' to 'A'-'J' (so the order, and the output, stay those of the plain sort),
# in memory and with 32 MiB: an AQ key against a character key.
#
# A fourth sorts the text records on the last six digits of their amount (bytes 15-20)
# as a Y2T date key, whose default century window keeps the order of the digits (so the
# output is that of a character key on the same bytes), in memory and with 32 MiB: a date
# key against a character key.
#
# Usage: bench/filesort/batch_job_bench.sh [BUILD_DIR] [RECORDS] [ROUNDS]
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
threads=$(nproc)
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make_records" "$records" packed >"$work/packed.dat"
"$make_records" "$records" text >"$work/text.dat"
separator=$(printf '\001')  # never in a record: the whole line is field 1
# Digits and letters into code page 037, and back.
ascii_set='0-9a-iA-Ij-rJ-Rs-zS-Z'
ebcdic_set='\360-\371\201-\211\301-\311\221-\231\321-\331\242-\251\342-\351'
# Written in large blocks, as the generator writes text.dat: a file written in tr's small
# pieces is held in small page-cache pages, and reading it takes about 1.3 times as long
# whatever its bytes.
LC_ALL=C tr "$ascii_set" "$ebcdic_set" <"$work/text.dat" | dd of="$work/ebcdic.dat" bs=4M \
  iflag=fullblock status=none

cat >"$work/packed.ctl" <<'CONTROL'
  INCLUDE COND=(11,1,CH,EQ,C'Y')
  SORT FIELDS=(1,10,CH,A)
  SUM FIELDS=(12,5,PD)
  OUTREC BUILD=(1,59,100,1)
CONTROL
sed 's/SUM FIELDS=(12,5,PD)/SUM FIELDS=(12,9,ZD)/' "$work/packed.ctl" >"$work/text.ctl"
cat >"$work/reformat.ctl" <<'CONTROL'
  SORT FIELDS=(1,10,CH,A)
  OUTREC IFTHEN=(WHEN=INIT,OVERLAY=(60:SEQNUM,8,ZD)),
         IFTHEN=(WHEN=(11,1,CH,EQ,C'Y'),OVERLAY=(70:12,5,PD,M12,LENGTH=14)),
         IFTHEN=(WHEN=NONE,OVERLAY=(70:C'no amount'))
CONTROL
cat >"$work/altseq.ctl" <<'CONTROL'
  SORT FIELDS=(1,10,AQ,A)
  ALTSEQ CODE=(3041,3142,3243,3344,3445,3546,3647,3748,3849,394A)
CONTROL
cat >"$work/date.ctl" <<'CONTROL'
  SORT FIELDS=(15,6,Y2T,A)
CONTROL
cat >"$work/sum.awk" <<'AWK'
function flush() { if (have) printf "%s%09d%s\n", substr(first, 1, 11), sum, substr(first, 21) }
{
  k = substr($0, 1, 10); a = substr($0, 12, 9) + 0
  if (have && k == key) { sum += a; next }
  flush(); key = k; first = $0; sum = a; have = 1
}
END { flush() }
AWK

sort_opts="--record-length 100 --threads $threads -T $work/tmp"
declare -A command=(
  [plain-all]="$fixrec sort $sort_opts --key 0,10,char --memory 2G -o $work/out.plain-all $work/packed.dat"
  [job-all]="$fixrec sort $sort_opts --control $work/packed.ctl --memory 2G -o $work/out.job-all $work/packed.dat"
  [plain-32M]="$fixrec sort $sort_opts --key 0,10,char --memory 32M -o $work/out.plain-32M $work/packed.dat"
  [job-32M]="$fixrec sort $sort_opts --control $work/packed.ctl --memory 32M -o $work/out.job-32M $work/packed.dat"
  [reformat-all]="$fixrec sort $sort_opts --control $work/reformat.ctl --memory 2G -o $work/out.reformat-all $work/packed.dat"
  [altseq-all]="$fixrec sort $sort_opts --control $work/altseq.ctl --memory 2G -o $work/out.altseq-all $work/packed.dat"
  [altseq-32M]="$fixrec sort $sort_opts --control $work/altseq.ctl --memory 32M -o $work/out.altseq-32M $work/packed.dat"
  [date-all]="$fixrec sort $sort_opts --control $work/date.ctl --memory 2G -o $work/out.date-all $work/text.dat"
  [date-32M]="$fixrec sort $sort_opts --control $work/date.ctl --memory 32M -o $work/out.date-32M $work/text.dat"
  [plain-date-all]="$fixrec sort $sort_opts --key 14,6,char --memory 2G -o $work/out.plain-date-all $work/text.dat"
  [plain-date-32M]="$fixrec sort $sort_opts --key 14,6,char --memory 32M -o $work/out.plain-date-32M $work/text.dat"
  [job-text]="$fixrec sort $sort_opts --control $work/text.ctl --memory 2G -o $work/out.job-text $work/text.dat"
  [job-ebcdic]="$fixrec sort $sort_opts --control $work/text.ctl --memory 2G --charset ebcdic -o $work/out.job-ebcdic $work/ebcdic.dat"
  [gnu-text]="LC_ALL=C awk 'substr(\$0, 11, 1) == \"Y\"' $work/text.dat | LC_ALL=C sort -s -t '$separator' -k1.1,1.10 --parallel=$threads -S 2G -T $work/tmp | LC_ALL=C awk -f $work/sum.awk | cut -c1-59 > $work/out.gnu-text"
)
cases=(plain-all job-all reformat-all altseq-all plain-32M job-32M altseq-32M job-text job-ebcdic
  gnu-text date-all plain-date-all date-32M plain-date-32M)

time_cases

cmp "$work/out.job-text" "$work/out.gnu-text"
cmp "$work/out.job-all" "$work/out.job-32M"
cmp "$work/out.altseq-all" "$work/out.plain-all"
cmp "$work/out.altseq-32M" "$work/out.plain-all"
cmp "$work/out.date-all" "$work/out.plain-date-all"
cmp "$work/out.date-32M" "$work/out.plain-date-all"
LC_ALL=C tr "$ebcdic_set" "$ascii_set" <"$work/out.job-ebcdic" | cmp - "$work/out.job-text"

echo "$records records of 100 bytes, $threads threads, median of $rounds rounds"
echo "text job output identical to the GNU pipeline's: yes"
echo "EBCDIC text job output, translated back, identical to the text job's: yes"
echo "AQ key job output identical to the plain sort's: yes"
echo "date key job output identical to the character key sort's: yes"
table_header "job s"
row "job / plain sort, in memory" job-all plain-all 1.25
row "job / plain sort, 32 MiB" job-32M plain-32M 1.25
row "reformat job / plain sort" reformat-all plain-all 1.30
row "AQ key job / plain sort, in memory" altseq-all plain-all -
row "AQ key job / plain sort, 32 MiB" altseq-32M plain-32M -
row "Y2T date key / character key, in memory" date-all plain-date-all -
row "Y2T date key / character key, 32 MiB" date-32M plain-date-32M -
row "text job / GNU pipeline" job-text gnu-text 0.33
row "EBCDIC text job / text job" job-ebcdic job-text 1.10
