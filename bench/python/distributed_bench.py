#!/usr/bin/python3
"""Times the distributed sort on a local Dask cluster of two workers against `fixrec sort`
on one machine and GNU sort, on one file of 100-byte records in the sort-benchmark layout
(10-byte printable key, 3 % of keys repeating earlier ones), sorted by the key with input
order among equal keys. All outputs must be byte-identical to GNU sort's stable order.

Each sort runs ROUNDS times, interleaved, on a file already in the page cache; medians are
reported. The cluster is started once (its start-up time is reported apart); its first
sort is reported as cold, the median of the rest as warm.

  /usr/bin/python3 bench/python/distributed_bench.py [--records N] [--rounds R] [--build DIR]

DIR is a release build (default build/release) holding python/ and, when built,
tool/fixrec and bench/filesort/make_records (otherwise the records are made here)."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def make_records(path, count, build):
    program = os.path.join(build, "bench", "filesort", "make_records")
    if os.access(program, os.X_OK):
        with open(path, "wb") as out:
            subprocess.run([program, str(count), "3"], stdout=out, check=True)
        return
    rng = np.random.default_rng(1)
    records = np.empty((count, 100), dtype=np.uint8)
    records[:, :10] = rng.integers(32, 127, (count, 10))
    repeats = np.flatnonzero(rng.random(count) < 0.03)
    repeats = repeats[repeats > 0]
    records[repeats, :10] = records[rng.integers(0, repeats), :10]  # an earlier key
    numbers = np.array([b"%032X" % i for i in range(count)])
    records[:, 10:12] = ord(" ")
    records[:, 12:44] = numbers.view(np.uint8).reshape(count, 32)
    records[:, 44:46] = ord(" ")
    records[:, 46:98] = np.frombuffer(b"0123456789ABCDEF" * 4, np.uint8)[:52]
    records[:, 98:100] = np.frombuffer(b"\r\n", np.uint8)
    records.tofile(path)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, shell=isinstance(command, str))
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=2_000_000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(args.build, "python"))
    import distributed
    import fixrec.distributed

    work = tempfile.mkdtemp(prefix="fixrec-dask-bench-")
    try:
        source = os.path.join(work, "in.dat")
        make_records(source, args.records, args.build)
        os.mkdir(os.path.join(work, "tmp"))
        program = os.path.join(args.build, "tool", "fixrec")
        sorts = {
            "GNU sort": f"LC_ALL=C sort -s -t $'\\001' -k1.1,1.10 --parallel=2 -S 2G "
                        f"-T {work}/tmp -o {work}/out.gnu {source}",
        }
        if os.access(program, os.X_OK):
            sorts["fixrec sort"] = (f"{program} sort --record-length 100 --key 0,10,char "
                                    f"--threads 2 -o {work}/out.fixrec {source}")
        start = time.perf_counter()
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=40) as cluster, \
                distributed.Client(cluster) as client:
            client.run(lambda: __import__("fixrec.distributed"))  # workers import once
            startup = time.perf_counter() - start
            times = {name: [] for name in ["dask 2 workers", *sorts]}
            for _ in range(args.rounds):
                start = time.perf_counter()
                fixrec.distributed.sort_file(source, os.path.join(work, "out.dask"), 100,
                                             ["0,10,char"], client=client)
                times["dask 2 workers"].append(time.perf_counter() - start)
                for name, command in sorts.items():
                    times[name].append(timed(["bash", "-c", command]))
        for name in sorts:
            out = os.path.join(work, "out." + ("gnu" if name == "GNU sort" else "fixrec"))
            subprocess.run(["cmp", out, os.path.join(work, "out.dask")], check=True)
        size_mb = os.path.getsize(source) / 1e6
        gnu = statistics.median(times["GNU sort"])
        print(f"{args.records} records, {size_mb:.0f} MB; cluster start-up {startup:.2f} s; "
              f"median of {args.rounds} (cold = first dask run)")
        print(f"{'':16} {'seconds':>8} {'MB/s':>7} {'vs GNU':>7} {'ns/record':>10}")
        for name, values in times.items():
            t = statistics.median(values)
            print(f"{name:16} {t:8.2f} {size_mb / t:7.0f} {t / gnu:7.2f} "
                  f"{t / args.records * 1e9:10.0f}")
        cold = times["dask 2 workers"][0]
        print(f"{'dask cold':16} {cold:8.2f} {size_mb / cold:7.0f} {cold / gnu:7.2f} "
              f"{cold / args.records * 1e9:10.0f}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
