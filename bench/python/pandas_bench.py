#!/usr/bin/python3
"""Times fixrec.pandas.sort_values against pandas' DataFrame.sort_values(kind="stable"),
side by side in one run, on DataFrames of 1,000,000 rows and 2 or 3 sort columns:
  int-float     an int64 with about 20 rows per value, then a float64 (NaNs among them)
  bool-time-int a bool, a datetime64 (NaT among them), then an int32
  str-int       a str column of 8-character names (about 20 rows each), then an int64
  unique-str    a str column of 1,000,000 distinct 8-character names, then an int64
Every frame also carries two columns that are not sorted on, moved with the rows.
Both results are checked equal before anything is timed. Warm: median of --repeat calls
in this process with the fastest and slowest, the two sides in turn within each round.
Ratios are fixrec's time over pandas' (below 1: fixrec is faster).

Run from the source tree after building the release preset:
  /usr/bin/python3 bench/python/pandas_bench.py [--rows N] [--repeat R] [--threads T]
(it imports fixrec from build/release/python unless PYTHONPATH provides one)."""

import argparse
import os
import statistics
import sys
import time

import numpy as np
import pandas as pd

try:
    import fixrec.pandas
except ImportError:
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "build", "release",
                                    "python"))
    import fixrec.pandas


def int_float(n, rng):
    floats = rng.standard_normal(n) * 1e3
    floats[rng.random(n) < 0.01] = np.nan
    return pd.DataFrame({"k": rng.integers(0, max(1, n // 20), n), "x": floats}), ["k", "x"], \
        [True, False]


def bool_time_int(n, rng):
    times = pd.to_datetime(rng.integers(0, 10**6, n), unit="s", origin="2020-01-01")
    times = times.where(rng.random(n) >= 0.01)
    return pd.DataFrame({"b": rng.random(n) < 0.5, "t": times,
                         "i": rng.integers(-(2**31), 2**31, n).astype(np.int32)}), \
        ["b", "t", "i"], [False, True, True]


def str_int(n, rng):
    names = np.array([f"{v:08x}" for v in rng.integers(0, 2**32, max(1, n // 20))],
                     dtype=object)
    return pd.DataFrame({"s": names[rng.integers(0, len(names), n)],
                         "i": rng.integers(0, 1000, n)}), ["s", "i"], [True, True]


def unique_str_int(n, rng):
    names = np.array([f"{v:08x}" for v in rng.permutation(n)], dtype=object)
    return pd.DataFrame({"s": names, "i": rng.integers(0, 1000, n)}), ["s", "i"], [False, True]


CASES = {"int-float": int_float, "bool-time-int": bool_time_int, "str-int": str_int,
         "unique-str": unique_str_int}


def with_payload(df, rng):
    # Columns the sort moves but does not look at, as real frames have.
    df["payload"] = rng.integers(0, 2**62, len(df))
    df["note"] = rng.standard_normal(len(df))
    df.index = pd.RangeIndex(len(df))[rng.permutation(len(df))]
    return df


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def spread(times):
    return statistics.median(times) * 1e3, min(times) * 1e3, max(times) * 1e3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--threads", type=int, default=1,
                        help="fixrec's threads= (0: one per processor)")
    args = parser.parse_args()
    print(f"{args.rows} rows; fixrec threads={args.threads}; nproc {os.cpu_count()}; pandas "
          f"{pd.__version__}; times in ms as median [fastest-slowest] of {args.repeat} rounds")
    print(f"{'case':14} {'fixrec':>22} {'pandas':>22} {'ratio':>6} {'ratio range':>13}")
    for name, make in CASES.items():
        rng = np.random.default_rng(5)
        df, by, ascending = make(args.rows, rng)
        df = with_payload(df, rng)

        def ours():
            return fixrec.pandas.sort_values(df, by, ascending, threads=args.threads)

        def theirs():
            return df.sort_values(by, ascending=ascending, kind="stable")

        pd.testing.assert_frame_equal(ours(), theirs())
        rounds = [(timed(ours), timed(theirs)) for _ in range(args.repeat)]
        mine, other = zip(*rounds)
        ratios = [a / b for a, b in rounds]
        shown = [f"{m:8.1f} [{lo:.1f}-{hi:.1f}]" for m, lo, hi in (spread(mine), spread(other))]
        print(f"{name:14} {shown[0]:>22} {shown[1]:>22} "
              f"{statistics.median(mine) / statistics.median(other):6.3f} "
              f"{min(ratios):6.3f}-{max(ratios):.3f}")


if __name__ == "__main__":
    main()
