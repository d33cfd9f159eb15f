#!/usr/bin/env bash
# Times a JOINKEYS job against sorting both its inputs with `fixrec sort`, and against
# DuckDB's join of the same files.
#
# The inputs (make_join_records.cpp): two files of RECORDS 100-byte records, a 10-byte
# key, each key once per file, half of each file's keys in the other. The join pairs
# them on the key and writes, for each pair in key order, F1's record without its line
# end, bytes 11-60 of F2 and the line end (150 bytes); the inputs are sorted by the join
# itself. Against it: `fixrec sort` of each input on its key, one after the other, and
# DuckDB (the npm package @duckdb/node-api, installed into a folder of the work area for
# the run only; skipped with a message when npm or the package cannot be had) joining the
# same files read as lines, ordered by the key, into a file of the same lines. The
# outputs are compared: DuckDB's, without carriage returns, must equal the join's.
#
# Every run is a fresh process on files in the page cache; the cases run ROUNDS times,
# interleaved, and the medians and the spread (lowest-highest ratio over rounds) are
# reported.
#
# Usage: bench/filesort/join_bench.sh [BUILD_DIR] [RECORDS] [ROUNDS]
#   BUILD_DIR  a release build (default build/release: cmake --preset release &&
#              cmake --build --preset release --target fixrec make_join_records)
#   RECORDS    default 1000000 (100 MB per input)
#   ROUNDS     default 5
set -euo pipefail
build=${1:-build/release}
records=${2:-1000000}
rounds=${3:-5}
fixrec=$build/tool/fixrec
make_records=$build/bench/filesort/make_join_records
threads=$(nproc)
for program in "$fixrec" "$make_records" /usr/bin/time; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/fixrec-join-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
"$make_records" "$records" 1 >"$work/f1.dat"
"$make_records" "$records" 2 >"$work/f2.dat"

cat >"$work/join.ctl" <<'CONTROL'
  JOINKEYS FILE=F1,FIELDS=(1,10,A)
  JOINKEYS FILE=F2,FIELDS=(1,10,A)
  REFORMAT FIELDS=(F1:1,98,F2:11,50,F2:99,2)
  SORT FIELDS=COPY
CONTROL

duckdb=""
if command -v npm >/dev/null && command -v node >/dev/null &&
  (cd "$work" && npm install --silent --no-audit --no-fund @duckdb/node-api >/dev/null 2>&1); then
  duckdb=yes
  cat >"$work/join.mjs" <<'SCRIPT'
import { DuckDBInstance } from '@duckdb/node-api';
const [f1, f2, out] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
// Each record is a line (CR LF); \x01 never occurs, so the whole line is one column.
const lines = (path) => `read_csv('${path}', columns={'line': 'VARCHAR'}, delim='\x01', ` +
  `header=false, quote='', escape='')`;
await connection.run(`COPY (SELECT a.line || substr(b.line, 11, 50) AS joined
  FROM ${lines(f1)} a JOIN ${lines(f2)} b ON substr(a.line, 1, 10) = substr(b.line, 1, 10)
  ORDER BY substr(a.line, 1, 10)) TO '${out}' (FORMAT csv, HEADER false, QUOTE '', ESCAPE '')`);
SCRIPT
else
  echo "DuckDB comparison skipped: npm or the package @duckdb/node-api is not available"
fi

sort_opts="--record-length 100 --threads $threads --memory 2G -T $work/tmp"
declare -A command=(
  [join]="$fixrec sort $sort_opts --input SORTJNF1=$work/f1.dat --input SORTJNF2=$work/f2.dat --control $work/join.ctl -o $work/out.join"
  [sort-both]="$fixrec sort $sort_opts --key 0,10,char -o $work/out.s1 $work/f1.dat && $fixrec sort $sort_opts --key 0,10,char -o $work/out.s2 $work/f2.dat"
  [duckdb]="cd $work && node join.mjs $work/f1.dat $work/f2.dat $work/out.duckdb"
)
cases=(join sort-both)
[ -n "$duckdb" ] && cases+=(duckdb)

. "$(dirname "$0")/timing.sh"
time_cases

pairs=$(($(stat -c %s "$work/out.join") / 150))
[ "$pairs" -eq $((records - records / 2)) ] || { echo "the join gave $pairs pairs" >&2; exit 1; }
if [ -n "$duckdb" ]; then
  tr -d '\r' <"$work/out.join" | cmp - <(tr -d '\r' <"$work/out.duckdb")
fi

echo "two inputs of $records records of 100 bytes, $pairs pairs, $threads threads, median of $rounds rounds"
[ -n "$duckdb" ] && echo "join output identical to DuckDB's (carriage returns aside): yes"
table_header "join s"
row "join / sort both inputs" join sort-both 1.50
if [ -n "$duckdb" ]; then row "join / DuckDB join" join duckdb 0.30; fi
