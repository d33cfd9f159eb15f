#!/usr/bin/python3
"""Times the fixrec Python module against NumPy and a Python dict, side by side in one run.

On 1,000,000 records of 64 bytes (a 4-byte signed, an 8-byte string and a 2-byte unsigned
field, then filler):
  sort     fixrec.sort(a, ["name", "value"])  vs  np.sort(a, order=["name", "value"])
  argsort  fixrec.argsort(a, [...])            vs  np.lexsort((a["value"], a["name"]))
  index    HashIndex(a, "name") + 10,000 find  vs  a dict from name bytes to index lists
Warm: median of several calls in this process. Cold: the first call in a fresh process.
Ratios are fixrec's time over the alternative's (below 1: fixrec is faster).
Threads: fixrec.sort and fixrec.argsort with threads=1, 2 and 4 (warm, wall time), and the
ratios of 2 and 4 threads to 1.

Run from the source tree after building the release preset:
  /usr/bin/python3 bench/python/module_bench.py [--records N] [--repeat R]
(it imports fixrec from build/release/python unless PYTHONPATH provides one)."""

import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np

try:
    import fixrec
except ImportError:
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "build", "release",
                                    "python"))
    import fixrec

RECORD = np.dtype([("value", "<i4"), ("name", "S8"), ("count", "<u2"), ("filler", "V50")])
KEYS = ["name", "value"]
SEARCHES = 10_000


def make_table(n, seed=7):
    rng = np.random.default_rng(seed)
    a = np.zeros(n, RECORD)
    a["value"] = rng.integers(-(2**31), 2**31, n)
    # Names repeat (about 20 records each) so that the second key decides often.
    names = np.array([b"%08x" % v for v in rng.integers(0, max(1, n // 20), n // 20 + 1)])
    a["name"] = names[rng.integers(0, len(names), n)]
    a["count"] = rng.integers(0, 2**16, n)
    return a


def search_keys(a, seed=11):
    rng = np.random.default_rng(seed)
    hits = a["name"][rng.integers(0, len(a), SEARCHES * 4 // 5)].tolist()
    misses = [b"~%07d" % i for i in range(SEARCHES - len(hits))]
    return hits + misses


def dict_index(a, keys):
    index = {}
    for i, name in enumerate(a["name"].tolist()):
        index.setdefault(name, []).append(i)
    return [index.get(k, []) for k in keys]


def fixrec_index(a, keys):
    with fixrec.HashIndex(a, "name") as index:
        return [index.find(k) for k in keys]


# Each case: (name, fixrec's call, the alternative's call); a call gets a fresh table.
CASES = {
    "sort": (lambda a, k: fixrec.sort(a, KEYS), lambda a, k: np.sort(a, order=KEYS)),
    "argsort": (lambda a, k: fixrec.argsort(a, KEYS),
                lambda a, k: np.lexsort((a["value"], a["name"]))),
    "index": (fixrec_index, dict_index),
}


def time_call(call, a, keys):
    start = time.perf_counter()
    call(a, keys)
    return time.perf_counter() - start


def cold(case, side, records):
    """Time of the first call in a fresh process."""
    out = subprocess.run([sys.executable, __file__, "--records", str(records), "--child",
                          case, side], check=True, capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path[:1] + [
                             os.path.dirname(os.path.dirname(fixrec.__file__))])))
    return float(out.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    table = make_table(args.records)
    keys = search_keys(table)
    if args.child:
        case, side = args.child
        print(time_call(CASES[case][side == "other"], table.copy(), keys))
        return
    # The results agree before anything is timed.
    assert np.array_equal(fixrec.argsort(table, KEYS), np.lexsort((table["value"], table["name"])))
    print(f"{args.records} records of {RECORD.itemsize} bytes; keys {KEYS}; "
          f"{SEARCHES} searches; times in ms (warm: median of {args.repeat})")
    print(f"{'case':8} {'fixrec':>9} {'other':>9} {'ratio':>6}   {'cold fixrec':>11} "
          f"{'cold other':>10} {'ratio':>6}")
    for case, (ours, other) in CASES.items():
        warm = [statistics.median(time_call(call, table.copy(), keys) for _ in range(args.repeat))
                for call in (ours, other)]
        cold_times = [cold(case, side, args.records) for side in ("fixrec", "other")]
        print(f"{case:8} {warm[0] * 1e3:9.1f} {warm[1] * 1e3:9.1f} {warm[0] / warm[1]:6.3f}   "
              f"{cold_times[0] * 1e3:11.1f} {cold_times[1] * 1e3:10.1f} "
              f"{cold_times[0] / cold_times[1]:6.3f}")
    print(f"{'threads':8} {'1':>9} {'2':>9} {'4':>9}   {'2 / 1':>6} {'4 / 1':>6}")
    for name, call in (("sort", fixrec.sort), ("argsort", fixrec.argsort)):
        times = [statistics.median(time_call(lambda a, k: call(a, KEYS, threads=t), table.copy(),
                                             keys) for _ in range(args.repeat))
                 for t in (1, 2, 4)]
        print(f"{name:8} {times[0] * 1e3:9.1f} {times[1] * 1e3:9.1f} {times[2] * 1e3:9.1f}   "
              f"{times[1] / times[0]:6.3f} {times[2] / times[0]:6.3f}")


if __name__ == "__main__":
    main()
