#!/usr/bin/python3
"""Times fixrec.join against pandas.merge(sort=True), side by side in one run, on two tables
of --rows records each (about half of each side's keys on the other side too):
  int64   an int64 key, one record per key on each side
  dup-int an int64 key with about 4 records per key on each side (16 pairs a key)
  bytes10 a 10-byte character key (S10 / Python bytes), one record per key
Each side also carries an int64 and a float64 that are not keys. fixrec is timed twice:
the index pairs alone (join), and the joined records (return_indices=False); pandas
builds the joined frame from frames made beforehand. The pairs are checked equal to pandas'
before anything is timed. Warm: median of --repeat rounds in this process with the fastest
and slowest, the sides in turn within each round. Ratios are fixrec's time over pandas'.

Run from the source tree after building the release preset:
  /usr/bin/python3 bench/python/join_bench.py [--rows N] [--repeat R] [--threads T]
(it imports fixrec from build/release/python unless PYTHONPATH provides one)."""

import argparse
import os
import statistics
import sys

import numpy as np
import pandas as pd

try:
    import fixrec
except ImportError:
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "build", "release",
                                    "python"))
    import fixrec
from pandas_bench import spread, timed  # noqa: E402  (beside this file)


def side(n, keys, key_dtype, rng):
    a = np.zeros(n, [("k", key_dtype), ("v", "<i8"), ("w", "<f8")])
    a["k"] = keys
    a["v"] = rng.integers(0, 2**62, n)
    a["w"] = rng.standard_normal(n)
    return a


def tables(name, n, rng):
    # Left keys from [0, span), right keys from [span / 2, 3 span / 2): half of each side
    # finds a partner.
    per_key = 4 if name == "dup-int" else 1
    span = max(1, n // per_key)
    left_keys = rng.permutation(np.arange(n) % span)
    right_keys = rng.permutation(np.arange(n) % span + span // 2)
    if name == "bytes10":
        return tuple(side(n, np.char.zfill(keys.astype("S10"), 10), "S10", rng)
                     for keys in (left_keys, right_keys))
    return side(n, left_keys, "<i8", rng), side(n, right_keys, "<i8", rng)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--threads", type=int, default=1,
                        help="fixrec's threads= (0: one per processor)")
    parser.add_argument("--how", default="inner", choices=["inner", "left", "right", "outer"])
    args = parser.parse_args()
    print(f"{args.rows} rows a side; how={args.how}; fixrec threads={args.threads}; nproc "
          f"{os.cpu_count()}; pandas {pd.__version__}; ms as median [fastest-slowest] of "
          f"{args.repeat} rounds; ratio = fixrec / pandas.merge (median, range)")
    print(f"{'case':8} {'fixrec pairs':>22} {'fixrec records':>22} {'pandas.merge':>22} "
          f"{'pairs':>15} {'records':>15}")
    for name in ("int64", "dup-int", "bytes10"):
        rng = np.random.default_rng(5)
        left, right = tables(name, args.rows, rng)
        left_frame = pd.DataFrame({field: left[field] for field in left.dtype.names})
        right_frame = pd.DataFrame({field: right[field] for field in right.dtype.names})
        left_frame["li"] = np.arange(len(left))
        right_frame["ri"] = np.arange(len(right))

        def pairs():
            return fixrec.join(left, right, "k", args.how, threads=args.threads)

        def records():
            return fixrec.join(left, right, "k", args.how, threads=args.threads,
                               return_indices=False)

        def theirs():
            return pd.merge(left_frame, right_frame, on="k", how=args.how, sort=True)

        merged = theirs()
        left_index, right_index = pairs()
        assert np.array_equal(left_index, merged["li"].fillna(-1).to_numpy(np.int64))
        assert np.array_equal(right_index, merged["ri"].fillna(-1).to_numpy(np.int64))
        rounds = [(timed(pairs), timed(records), timed(theirs)) for _ in range(args.repeat)]
        mine, joined, other = zip(*rounds)
        shown = [f"{m:8.1f} [{lo:.1f}-{hi:.1f}]" for m, lo, hi in map(spread, (mine, joined, other))]
        ratios = [[r[i] / r[2] for r in rounds] for i in (0, 1)]
        ratio_text = [f"{statistics.median(t) / statistics.median(other):.3f} "
                      f"{min(r):.2f}-{max(r):.2f}" for t, r in zip((mine, joined), ratios)]
        print(f"{name:8} {shown[0]:>22} {shown[1]:>22} {shown[2]:>22} {ratio_text[0]:>15} "
              f"{ratio_text[1]:>15}")


if __name__ == "__main__":
    main()
