"""Sort a file of fixed-length records on a Dask cluster, with fixrec on every worker.

    fixrec.distributed.sort_file("in.dat", "out.dat", 100, ["0,10,char"], client=client)

Sample-partition-sort: the keys of a sample of records fix P - 1 boundaries; each split
task reads a record-aligned byte range of the input and splits its records by the
boundaries; each of P partition tasks sorts its records with fixrec.sort and writes them
straight at their final offset in the output, which the sizes of the parts fix. Among
equal keys the order is exactly the input order (or its reverse) across the whole file.
Input and output are paths every worker can reach (on a cluster: a shared filesystem)."""

import functools
import math
import os
import stat
import time
import uuid
import warnings
from typing import Any, Callable, Optional, Sequence, TypeVar

import numpy as np

import fixrec
from fixrec import _fixrec

from . import _tasks
from ._output import Output, OutputRefused

__all__ = ["DistributedSortError", "OutputRefused", "check_arguments", "check_output",
           "check_timeout", "default_partitions", "sort_file", "whole_record_key"]

# A partition task holds its parts, their concatenation and the sort's work memory:
# about three times the partition's bytes. A quarter of a worker's memory leaves room.
MEMORY_SHARE = 4
PARTITIONS_PER_THREAD = 2  # enough tasks that a slow worker does not hold up the rest
SAMPLE_PER_PARTITION = 128
MAX_SAMPLE = 100_000
MAX_KEY_COUNT = _fixrec.SORT_MAX_KEY_COUNT  # the sort library's limits
MAX_RECORD_LENGTH = _fixrec.SORT_MAX_RECORD_LENGTH
PROGRESS_TIMEOUT = 600.0  # seconds without a finished task before the sort gives up
LONGEST_TIMEOUT = 86400.0  # a day: longer waits are taken for mistakes


class DistributedSortError(RuntimeError):
    """A task of the sort failed; the message names the task and the reason."""


_Function = TypeVar("_Function", bound=Callable[..., Any])


def _renamed_argument(old: str, new: str) -> Callable[[_Function], _Function]:
    # A keyword argument that was renamed still works under its old name, with a warning.
    def rename(function: _Function) -> _Function:
        @functools.wraps(function)
        def call(*args: Any, **kwargs: Any) -> Any:
            if old in kwargs:
                if new in kwargs:
                    raise TypeError(f"{function.__name__}() got both {new}= and {old}=, its "
                                    "old name")
                warnings.warn(f"{function.__name__}(): {old}= is now {new}=", DeprecationWarning,
                              stacklevel=2)
                kwargs[new] = kwargs.pop(old)
            return function(*args, **kwargs)

        return call  # type: ignore[return-value]

    return rename


@_renamed_argument("input", "source")
def sort_file(source: "os.PathLike[str] | str", output: "os.PathLike[str] | str",
              record_length: int, keys: "Optional[Sequence[fixrec.Key | str]]" = None,
              tie: str = "input", client: Any = None, partitions: Optional[int] = None,
              progress_timeout: Optional[float] = PROGRESS_TIMEOUT) -> None:
    """Sort the records of the file `source` into the file `output` on a Dask cluster.

    Parameters
    ----------
    source, output : path
        Regular files every worker reaches at the same path; `output` may be `source`.
        (``input=`` is the old name of `source` and still works.) A symbolic link as
        `output` is followed; the file it names is replaced, keeping its permissions,
        owner and other hard links as the fixrec program does.
    record_length : int
        Bytes per record, 1 to 1048576.
    keys : sequence of fixrec.Key or str, optional
        Keys, or key texts POSITION,LENGTH,TYPE[,DIRECTION] as the fixrec program reads
        them; the first decides first. Default: the whole record as one char key, as the
        fixrec program sorts without --key.
    tie : {"input", "reverse"}, optional
        Order of records whose keys are all equal, across the whole file.
    client : distributed.Client, optional
        Default: the current one.
    partitions : int, optional
        P; default: `default_partitions`.
    progress_timeout : float, optional
        Seconds the sort waits for the next task to finish before it fails naming the
        tasks it waits for (a stopped or stuck worker); None waits without bound.

    Returns
    -------
    None

    Raises
    ------
    OSError
        The input cannot be read or the output cannot be created (named by the path given).
    ValueError
        A bad record length, key (fixrec.SortError is one), tie or timeout, an input that
        is not a regular file or not whole records, an output that is a device or a FIFO
        (OutputRefused); all found before any task starts.
    DistributedSortError
        A task failed or made no progress; the message names it. The output then keeps
        what it held (written in place: it is incomplete, and the message says so).

    Examples
    --------
    >>> with distributed.Client("tcp://10.0.0.5:8786") as client:  # doctest: +SKIP
    ...     sort_file("/shared/in.dat", "/shared/out.dat", 100, ["0,10,char"], client=client)
    """
    if keys is not None:
        keys = [fixrec.Key.parse(k) if isinstance(k, str) else k for k in keys]
    record_count = check_arguments(source, record_length, keys, tie)
    keys = whole_record_key(record_length) if keys is None else keys
    if partitions is not None and (int(partitions) != partitions or partitions < 1):
        raise ValueError(f"partitions must be a positive whole number, not {partitions!r}")
    check_timeout("progress_timeout", progress_timeout)
    target = Output(output, source)
    try:
        target.reserve(record_count * record_length)
        if record_count:
            if client is None:
                from distributed import get_client
                client = get_client()
            if partitions is None:
                partitions = default_partitions(client, record_count * record_length)
            _run(client, source, target, record_length, record_count, keys, tie,
                 max(1, min(int(partitions), record_count)), progress_timeout)
        target.commit(record_count * record_length)
    except BaseException as error:
        target.abandon()
        if target.in_place and isinstance(error, DistributedSortError):
            raise DistributedSortError(f"{error}; {target.given} was being written in place "
                                       "and is incomplete") from error
        raise


def whole_record_key(record_length):
    """The key of a sort without keys: the whole record, compared byte by byte."""
    return [fixrec.Key(0, record_length, "char", "asc")]


def check_timeout(name, seconds):
    """Refuses a timeout that is not a number of seconds above 0 and at most
    LONGEST_TIMEOUT (None: no bound)."""
    if seconds is None:
        return
    if isinstance(seconds, bool) or not isinstance(seconds, (int, float)) or \
            not 0 < seconds <= LONGEST_TIMEOUT:
        raise ValueError(f"{name} {seconds!r}: expected seconds above 0 and at most "
                         f"{LONGEST_TIMEOUT:g}")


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
    record (fixrec.SortError naming the key), the tie order. keys None: the whole record."""
    if tie not in _tasks.TIE_ORDERS:
        raise ValueError(f"tie {tie!r}: expected 'input' or 'reverse'")
    record_count = _check_input(input, record_length)
    keys = whole_record_key(record_length) if keys is None else keys
    # A sort of no records checks the keys, not the contents of fields; its error names the
    # key and the reason.
    fixrec.sort(bytearray(), keys, tie=tie, record_length=record_length)
    # Records are split by their keys' bytes tagged with their index: one key more.
    width = sum(key.length for key in keys) + _tasks.INDEX_BYTES
    if len(keys) >= MAX_KEY_COUNT or width > MAX_RECORD_LENGTH:
        raise ValueError(f"the distributed sort takes at most {MAX_KEY_COUNT - 1} keys of at "
                         f"most {MAX_RECORD_LENGTH - _tasks.INDEX_BYTES} bytes in all")
    return record_count


def check_output(output: "os.PathLike[str] | str",
                 source: "Optional[os.PathLike[str] | str]" = None) -> None:
    """Check, before any task, that `output` can be written.

    Parameters
    ----------
    output : path
        The output file.
    source : path, optional
        The input, which the output must not overwrite in place.

    Raises
    ------
    OSError
        Its folder is missing or takes no new files (IsADirectoryError: it is a folder);
        the error names `output` as given.
    OutputRefused
        A device, FIFO or socket, or the input written in place.
    """
    Output(output, source).abandon()


def _check_input(path, record_length):
    if not isinstance(record_length, int) or not 1 <= record_length <= MAX_RECORD_LENGTH:
        raise ValueError(f"record length {record_length!r}: expected 1 to {MAX_RECORD_LENGTH} "
                         "bytes")
    # Tasks read the input by position, several at once, so it must be a file; stat
    # first, since opening a FIFO would wait for a writer.
    mode = os.stat(path).st_mode
    if not stat.S_ISREG(mode) and not stat.S_ISDIR(mode):
        raise ValueError(f"{os.fspath(path)}: not a regular file (a pipe, FIFO or device); "
                         "the workers read the input by position, so give a file")
    with open(path, "rb") as file:  # raises for a missing or unreadable input
        size = os.fstat(file.fileno()).st_size
        file.read(1)
    if size % record_length:
        raise ValueError(f"{path}: size {size} is not a whole number of {record_length}-byte "
                         f"records ({size % record_length} bytes over)")
    return size // record_length


def _run(client, input, target, record_length, record_count, keys, tie, partitions,
         progress_timeout):
    run = uuid.uuid4().hex[:8]
    sample = _tasks.sample_keys(input, record_length, record_count, keys, tie,
                                min(MAX_SAMPLE, SAMPLE_PER_PARTITION * partitions))
    boundaries = sample[[(j + 1) * len(sample) // partitions for j in range(partitions - 1)]]
    per_chunk = math.ceil(record_count / partitions)
    chunks = [(first, min(per_chunk, record_count - first))
              for first in range(0, record_count, per_chunk)]
    futures, names = [], {}

    def submit(name, *arguments, key):
        future = client.submit(*arguments, key=key)
        futures.append(future)
        names[future.key] = name
        return future

    try:
        splits, sizes = [], []
        for number, (first, count) in enumerate(chunks):
            name = f"split {number + 1} of {len(chunks)} (records {first} to {first + count - 1})"
            splits.append(submit(name, _tasks.split_chunk, name, input, record_length, first,
                                 count, keys, tie, boundaries, key=f"fixrec-split-{run}-{number}"))
            sizes.append(submit(name, _tasks.part_sizes, splits[-1],
                                key=f"fixrec-sizes-{run}-{number}"))
        sizes = _gather(client, sizes, names, progress_timeout)
        offsets = np.concatenate([[0], np.cumsum(np.sum(sizes, axis=0))[:-1]])
        sorts = []
        for p in range(partitions):
            name = f"sort partition {p + 1} of {partitions}"
            parts = [submit(name, _tasks.part, s, p, key=f"fixrec-part-{run}-{n}-{p}")
                     for n, s in enumerate(splits)]
            sorts.append(submit(name, _tasks.sort_partition, name, target.written,
                                record_length, keys, tie, int(offsets[p]), *parts,
                                key=f"fixrec-sort-{run}-{p}"))
        written = sum(_gather(client, sorts, names, progress_timeout))
        if written != record_count * record_length:
            raise DistributedSortError(f"the partitions wrote {written} bytes, not "
                                       f"{record_count * record_length}")
    finally:
        client.cancel(futures)


# How often the main thread looks at the tasks' states: it sleeps between looks rather
# than blocking in Dask, so that Ctrl-C and SIGTERM stop it at once and cleanly.
_POLL_SECONDS = 0.01
_NAMED_IN_MESSAGES = 3  # pending tasks a progress failure names


def _gather(client, futures, names, progress_timeout):
    """The results of futures. Raises DistributedSortError for a failed task, or when no
    task finishes within progress_timeout seconds, naming the tasks still waited for."""
    pending, last = list(futures), time.monotonic()
    while pending:
        states = [future.status for future in pending]
        if "error" in states or "cancelled" in states:
            break  # gather raises the task's error
        # Lost: its worker died with the result, which Dask computes again.
        still = [future for future, state in zip(pending, states) if state != "finished"]
        if len(still) < len(pending):
            pending, last = still, time.monotonic()
        elif progress_timeout is not None and time.monotonic() - last > progress_timeout:
            waiting = list(dict.fromkeys(names[future.key] for future in pending))
            more = len(waiting) - _NAMED_IN_MESSAGES
            raise DistributedSortError(
                f"no task finished within {progress_timeout:g} s (a worker may be stopped or "
                f"stuck); waiting for {', '.join(waiting[:_NAMED_IN_MESSAGES])}"
                + (f" and {more} more" if more > 0 else ""))
        time.sleep(_POLL_SECONDS)
    try:
        return client.gather(futures)
    except Exception as error:
        raise DistributedSortError(f"task failed: {error}") from error
