# The timing of the batch benchmarks (sourced): ROUNDS rounds of the cases, interleaved,
# each a fresh process timed by /usr/bin/time, then medians, ratios and the spread of the
# per-round ratios. The caller sets `work` (a folder), `rounds`, the associative array
# `command` (a case's name to its shell command) and the array `cases` (the names).

# Runs every case once a round (ROUNDS rounds, or $1); the times go to $work/times.NAME,
# one line a round.
time_cases() {
  local round name
  for ((round = 1; round <= ${1:-$rounds}; ++round)); do
    for name in "${cases[@]}"; do
      /usr/bin/time -f "%e" -o "$work/time" bash -c "${command[$name]}"
      cat "$work/time" >>"$work/times.$name"
    done
  done
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
seconds() { median <"$work/times.$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# The lowest and highest of the per-round ratios a/b.
spread() {
  paste "$work/times.$1" "$work/times.$2" |
    awk '{r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r}
         END {printf "%.2f-%.2f", lo, hi}'
}

# The table's head; $1 names the first column of seconds.
table_header() { printf "%-28s %10s %10s %8s %12s %6s\n" case "$1" "other s" ratio spread bar; }
# A row: its title, the case measured, the case it is measured against, the bar.
row() {
  printf "%-28s %10s %10s %8s %12s %6s\n" "$1" "$(seconds "$2")" "$(seconds "$3")" \
    "$(ratio "$(seconds "$2")" "$(seconds "$3")")" "$(spread "$2" "$3")" "$4"
}
