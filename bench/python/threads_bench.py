#!/usr/bin/python3
"""Times fixrec.sort from several Python threads: what the exclusion between calls on the
same memory costs, and that calls on different arrays still run in parallel.

  parallel   T threads each sorting its own array  vs  the same T sorts one after another
  same       T threads sorting one array            vs  the same T sorts one after another
  small      N sorts of a 16-record array (the claim on memory is a fixed cost per call)

Each figure is the median of --repeat runs; ratios are threaded time over sequential time
(parallel: below 1 means the threads overlapped; same: about 1 means they took turns).

Run after building the release preset:
  /usr/bin/python3 bench/python/threads_bench.py [--records N] [--threads T] [--repeat R]
(it imports fixrec from build/release/python unless PYTHONPATH provides one)."""

import argparse
import os
import statistics
import sys
import threading
import time

import numpy as np

try:
    import fixrec
except ImportError:
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "build", "release",
                                    "python"))
    import fixrec

RECORD = np.dtype([("key", "<u8"), ("filler", "V56")])


def make_table(n, seed):
    a = np.zeros(n, RECORD)
    a["key"] = np.random.default_rng(seed).integers(0, 2**63, n)
    return a


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def in_threads(calls):
    threads = [threading.Thread(target=call) for call in calls]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def one_after_another(calls):
    for call in calls:
        call()


def measure(make_calls, repeat):
    threaded, sequential = [], []
    for _ in range(repeat):
        calls = make_calls()  # fresh unsorted arrays, made outside the timing
        threaded.append(timed(lambda: in_threads(calls)))
        calls = make_calls()
        sequential.append(timed(lambda: one_after_another(calls)))
    return statistics.median(threaded), statistics.median(sequential), [
        t / s for t, s in zip(threaded, sequential)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--small-calls", type=int, default=200_000)
    arguments = parser.parse_args()
    n, count = arguments.records, arguments.threads

    def own_arrays():
        arrays = [make_table(n, seed) for seed in range(count)]
        return [lambda a=a: fixrec.sort(a, ["key"], tie="speed") for a in arrays]

    def one_array():
        a = make_table(n, 0)
        keys = [["key"], [("key", "desc")]]
        return [lambda k=keys[i % 2]: fixrec.sort(a, k, tie="speed") for i in range(count)]

    for name, make_calls in (("parallel", own_arrays), ("same", one_array)):
        threaded, sequential, ratios = measure(make_calls, arguments.repeat)
        print(f"{name:9} {count} threads {threaded:.3f} s, one after another {sequential:.3f} s:"
              f" ratio {threaded / sequential:.2f} (runs {min(ratios):.2f}-{max(ratios):.2f})")

    small = make_table(16, 1)
    times = [timed(lambda: [fixrec.sort(small, ["key"]) for _ in range(arguments.small_calls)])
             for _ in range(arguments.repeat)]
    print(f"small     {statistics.median(times) / arguments.small_calls * 1e6:.2f} µs per sort "
          f"of 16 records (runs {min(times) / arguments.small_calls * 1e6:.2f}-"
          f"{max(times) / arguments.small_calls * 1e6:.2f})")


if __name__ == "__main__":
    main()
