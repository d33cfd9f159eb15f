"""Sort a file of fixed-length records on a Dask cluster, with fixrec on every worker.

    fixrec.distributed.sort_file("in.dat", "out.dat", 100, ["0,10,char"], client=client)

Sample-partition-sort: the keys of a sample of records fix P - 1 boundaries; each split
task reads a record-aligned byte range of the input and splits its records by the
boundaries; each of P partition tasks sorts its records with fixrec.sort and writes them
straight at their final offset in the output, which the sizes of the parts fix. Among
equal keys the order is exactly the input order (or its reverse) across the whole file.
Input and output are paths every worker can reach (on a cluster: a shared filesystem)."""

import math
import os
import tempfile
import uuid

import numpy as np

import fixrec

from . import _tasks

__all__ = ["DistributedSortError", "check_arguments", "default_partitions", "sort_file"]

# A partition task holds its parts, their concatenation and the sort's work memory:
# about three times the partition's bytes. A quarter of a worker's memory leaves room.
MEMORY_SHARE = 4
PARTITIONS_PER_THREAD = 2  # enough tasks that a slow worker does not hold up the rest
SAMPLE_PER_PARTITION = 128
MAX_SAMPLE = 100_000


class DistributedSortError(RuntimeError):
    """A task of the sort failed; the message names the task and the reason."""


def sort_file(input, output, record_length, keys, tie="input", client=None, partitions=None):
    """Sorts the records of the file input into the file output (which may be input).

    keys: a list of fixrec.Key or key texts POSITION,LENGTH,TYPE[,DIRECTION] (as the
    fixrec program reads them). tie: "input" or "reverse". client: a dask.distributed
    Client (default: the current one). partitions: P (default: default_partitions).
    Everything that can be checked is checked before any task starts: the input, the
    record length and keys (ValueError, fixrec.SortError, OSError). The output appears
    only when every task succeeded; otherwise DistributedSortError names the task."""
    keys = [fixrec.Key.parse(k) if isinstance(k, str) else k for k in keys]
    record_count = check_arguments(input, record_length, keys, tie)
    if partitions is not None and (int(partitions) != partitions or partitions < 1):
        raise ValueError(f"partitions must be a positive whole number, not {partitions!r}")
    temporary = _create_output(output, record_count * record_length)
    try:
        if record_count:
            if client is None:
                from distributed import get_client
                client = get_client()
            if partitions is None:
                partitions = default_partitions(client, record_count * record_length)
            _run(client, input, temporary, record_length, record_count, keys, tie,
                 max(1, min(int(partitions), record_count)))
        os.replace(temporary, output)
    except BaseException:
        os.unlink(temporary)
        raise


def default_partitions(client, file_bytes):
    """P: at least PARTITIONS_PER_THREAD per worker thread, and enough that a partition
    takes at most 1/MEMORY_SHARE of the smallest worker memory limit."""
    workers = client.scheduler_info()["workers"].values()
    threads = sum(w.get("nthreads", 1) for w in workers) or 1
    limits = [w.get("memory_limit") or 0 for w in workers]
    memory = min((m for m in limits if m), default=0)
    by_memory = math.ceil(file_bytes * MEMORY_SHARE / memory) if memory else 1
    return max(threads * PARTITIONS_PER_THREAD, by_memory)


def check_arguments(input, record_length, keys, tie):
    """The number of records of input, after checking everything a sort can check before
    it starts: the input's size and readability, the record length, each key against the
    record (fixrec.SortError naming the key), the tie order."""
    if tie not in _tasks.TIE_ORDERS:
        raise ValueError(f"tie {tie!r}: expected 'input' or 'reverse'")
    record_count = _check_input(input, record_length)
    # A sort of one scratch record checks the keys; its error names the key and the reason.
    fixrec.sort(bytearray(record_length), keys, tie=tie, record_length=record_length)
    return record_count


def _check_input(path, record_length):
    if not isinstance(record_length, int) or not 1 <= record_length <= 1048576:
        raise ValueError(f"record length {record_length!r}: expected 1 to 1048576 bytes")
    with open(path, "rb") as file:  # raises for a missing or unreadable input
        size = os.fstat(file.fileno()).st_size
        file.read(1)
    if size % record_length:
        raise ValueError(f"{path}: size {size} is not a whole number of {record_length}-byte "
                         f"records ({size % record_length} bytes over)")
    return size // record_length


def _create_output(output, size):
    """A temporary file of size bytes beside output, readable as a new file would be."""
    folder, name = os.path.split(os.path.abspath(output))
    descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".fixrec-part",
                                             dir=folder)
    try:
        umask = os.umask(0)
        os.umask(umask)
        os.fchmod(descriptor, 0o666 & ~umask)
        os.ftruncate(descriptor, size)
    except BaseException:
        os.close(descriptor)
        os.unlink(temporary)
        raise
    os.close(descriptor)
    return temporary


def _run(client, input, temporary, record_length, record_count, keys, tie, partitions):
    run = uuid.uuid4().hex[:8]
    sample = _tasks.sample_keys(input, record_length, record_count, keys, tie,
                                min(MAX_SAMPLE, SAMPLE_PER_PARTITION * partitions))
    boundaries = sample[[(j + 1) * len(sample) // partitions for j in range(partitions - 1)]]
    per_chunk = math.ceil(record_count / partitions)
    chunks = [(first, min(per_chunk, record_count - first))
              for first in range(0, record_count, per_chunk)]
    futures = []
    try:
        splits = []
        for number, (first, count) in enumerate(chunks):
            name = f"split {number + 1} of {len(chunks)} (records {first} to {first + count - 1})"
            splits.append(client.submit(_tasks.split_chunk, name, input, record_length, first,
                                        count, keys, tie, boundaries,
                                        key=f"fixrec-split-{run}-{number}"))
        futures += splits
        sizes = _gather(client, [client.submit(_tasks.part_sizes, s, key=f"fixrec-sizes-{run}-{n}")
                                 for n, s in enumerate(splits)])
        offsets = np.concatenate([[0], np.cumsum(np.sum(sizes, axis=0))[:-1]])
        sorts = []
        for p in range(partitions):
            parts = [client.submit(_tasks.part, s, p, key=f"fixrec-part-{run}-{n}-{p}")
                     for n, s in enumerate(splits)]
            name = f"sort partition {p + 1} of {partitions}"
            sorts.append(client.submit(_tasks.sort_partition, name, temporary, record_length,
                                       keys, tie, int(offsets[p]), *parts,
                                       key=f"fixrec-sort-{run}-{p}"))
        futures += sorts
        written = sum(_gather(client, sorts))
        if written != record_count * record_length:
            raise DistributedSortError(f"the partitions wrote {written} bytes, not "
                                       f"{record_count * record_length}")
    finally:
        client.cancel(futures)


def _gather(client, futures):
    try:
        return client.gather(futures)
    except Exception as error:
        raise DistributedSortError(f"task failed: {error}") from error
