#!/usr/bin/python3
"""Times the fixrec Python module against NumPy and a Python dict, side by side in one run.

On 1,000,000 records of 64 bytes (a 4-byte signed, an 8-byte string and a 2-byte unsigned
field, then filler):
  sort     fixrec.sort(a, ["name", "value"])  vs  np.sort(a, order=["name", "value"])
  argsort  fixrec.argsort(a, [...])            vs  np.lexsort((a["value"], a["name"]))
  index    HashIndex(a, "name") + 10,000 find  vs  a dict from name bytes to index lists
and on 1,000,000 records of 64 bytes keyed by an 8-byte float (NaNs, signed zeros and
repeats among its values) then a 4-byte signed field:
  fsort    fixrec.sort(b, ["x", "v"])          vs  np.sort(b, order=["x", "v"])
  fargsort fixrec.argsort(b, ["x", "v"])       vs  np.lexsort((b["v"], b["x"]))
Warm: median of several calls in this process, with the fastest and slowest. Cold: the
first call in a fresh process, median of several processes with the fastest and slowest.
Ratios are fixrec's time over the alternative's (below 1: fixrec is faster).
Threads: fixrec.sort and fixrec.argsort with threads= each count of --threads (default
1,2,4; warm, wall time, median of --repeat rounds with the fastest and slowest), the
speed-up over one thread, and a copy of the same array (np.copyto, on one thread whatever
the count) beside them.

Run from the source tree after building the release preset:
  /usr/bin/python3 bench/python/module_bench.py [--records N] [--repeat R] [--threads 1,2,4,8]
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
FLOAT_RECORD = np.dtype([("x", "<f8"), ("v", "<i4"), ("filler", "V52")])
FLOAT_KEYS = ["x", "v"]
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


def make_float_table(n, seed=8):
    rng = np.random.default_rng(seed)
    b = np.zeros(n, FLOAT_RECORD)
    # Values repeat (about 4 records each) so that the second key decides often.
    values = rng.standard_normal(max(1, n // 4)) * 1e6
    values[:8] = [np.nan, -np.nan, 0.0, -0.0, np.inf, -np.inf, 5e-324, -5e-324]
    b["x"] = values[rng.integers(0, len(values), n)]
    b["v"] = rng.integers(-(2**31), 2**31, n)
    return b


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


# Each case: (its table, fixrec's call, the alternative's call); a call gets a fresh table.
CASES = {
    "sort": ("name", lambda a, k: fixrec.sort(a, KEYS), lambda a, k: np.sort(a, order=KEYS)),
    "argsort": ("name", lambda a, k: fixrec.argsort(a, KEYS),
                lambda a, k: np.lexsort((a["value"], a["name"]))),
    "index": ("name", fixrec_index, dict_index),
    "fsort": ("float", lambda b, k: fixrec.sort(b, FLOAT_KEYS),
              lambda b, k: np.sort(b, order=FLOAT_KEYS)),
    "fargsort": ("float", lambda b, k: fixrec.argsort(b, FLOAT_KEYS),
                 lambda b, k: np.lexsort((b["v"], b["x"]))),
}
TABLES = {"name": make_table, "float": make_float_table}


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


def spread(times):
    """Median, fastest and slowest of times (seconds), in ms."""
    return [statistics.median(times) * 1e3, min(times) * 1e3, max(times) * 1e3]


def at_least(lowest):
    """An argparse type: a whole number not below `lowest`."""
    def parse(text):
        value = int(text)
        if value < lowest:
            raise argparse.ArgumentTypeError(f"must be at least {lowest}")
        return value
    return parse


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=at_least(1), default=5)
    parser.add_argument("--cold", type=at_least(0), default=3,
                        help="fresh processes per side (0: no cold figures)")
    parser.add_argument("--case", action="append", choices=list(CASES),
                        help="run only this case (repeatable)")
    parser.add_argument("--threads", default="1,2,4",
                        help="thread counts for the threads= figures, comma-separated")
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    tables = {name: make(args.records) for name, make in TABLES.items()}
    keys = search_keys(tables["name"])
    if args.child:
        case, side = args.child
        table, ours, other = CASES[case]
        print(time_call(other if side == "other" else ours, tables[table].copy(), keys))
        return
    # The results agree before anything is timed.
    a, b = tables["name"], tables["float"]
    assert np.array_equal(fixrec.argsort(a, KEYS), np.lexsort((a["value"], a["name"])))
    assert np.array_equal(fixrec.argsort(b, FLOAT_KEYS), np.lexsort((b["v"], b["x"])))
    print(f"{args.records} records of {RECORD.itemsize} bytes; {SEARCHES} searches; times in "
          f"ms as median [fastest-slowest]: warm of {args.repeat} calls, cold of {args.cold} "
          "fresh processes")
    print(f"{'case':8} {'fixrec':>20} {'other':>20} {'ratio':>6}   {'cold fixrec':>20} "
          f"{'cold other':>20} {'ratio':>6}")
    for case, (table, ours, other) in CASES.items():
        if args.case and case not in args.case:
            continue
        warm = [spread([time_call(call, tables[table].copy(), keys) for _ in range(args.repeat)])
                for call in (ours, other)]
        shown = [f"{m:7.1f} [{lo:.1f}-{hi:.1f}]" for m, lo, hi in warm]
        line = f"{case:8} {shown[0]:>20} {shown[1]:>20} {warm[0][0] / warm[1][0]:6.3f}"
        if args.cold > 0:
            cold_times = [spread([cold(case, side, args.records) for _ in range(args.cold)])
                          for side in ("fixrec", "other")]
            shown = [f"{m:7.1f} [{lo:.1f}-{hi:.1f}]" for m, lo, hi in cold_times]
            line += f"   {shown[0]:>20} {shown[1]:>20} {cold_times[0][0] / cold_times[1][0]:6.3f}"
        print(line)
    counts = [int(t) for t in args.threads.split(",")]
    print(f"nproc {os.cpu_count()}, load {os.getloadavg()[0]:.1f}; threads= in ms as median "
          "[fastest-slowest], speed-up over threads=1 of the same run")
    print(f"{'call':8} {'threads':>7} {'ms':>22} {'speed-up':>9}")
    table = tables["name"]
    target = np.empty_like(table)
    calls = (("sort", lambda a, t: fixrec.sort(a, KEYS, threads=t)),
             ("argsort", lambda a, t: fixrec.argsort(a, KEYS, threads=t)),
             ("copy", lambda a, t: np.copyto(target, a)))
    for name, call in calls:
        # Rounds of every count in turn, so that a drift of the machine meets each alike.
        rounds = [[time_call(lambda a, k: call(a, t), table.copy(), keys) for t in counts]
                  for _ in range(args.repeat)]
        figures = [spread(column) for column in zip(*rounds)]
        for t, (m, lo, hi) in zip(counts, figures):
            print(f"{name:8} {t:7} {m:9.1f} [{lo:.1f}-{hi:.1f}] {figures[0][0] / m:9.2f}")


if __name__ == "__main__":
    main()
