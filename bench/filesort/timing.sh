# Timing helpers for the benchmark scripts beside this file (sourced, not run): the cases
# of the array `cases`, each a command of the associative array `command`, run ROUNDS
# times interleaved as fresh processes, their seconds kept in $work/times.NAME.

# time_cases ROUNDS
time_cases() {
  local round name
  for ((round = 1; round <= $1; ++round)); do
    for name in "${cases[@]}"; do
      /usr/bin/time -f "%e" -o "$work/time" bash -c "${command[$name]}"
      cat "$work/time" >>"$work/times.$name"
    done
  done
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# The median seconds of a case.
seconds() { median <"$work/times.$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# The lowest and highest of the per-round ratios of case a to case b.
spread() {
  paste "$work/times.$1" "$work/times.$2" |
    awk '{r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r}
         END {printf "%.2f-%.2f", lo, hi}'
}
