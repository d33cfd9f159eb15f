"""Sort a file of fixed-length records on a Dask cluster, with fixrec on every worker.

    fixrec.distributed.sort_file("in.dat", "out.dat", 100, ["0,10,char"], client=client)

Sample-partition-sort: the keys of a sample of records fix P - 1 boundaries; each split
task reads a record-aligned byte range of the input and splits its records by the
boundaries; each of P partition tasks sorts its records with fixrec.sort and writes them
straight at their final offset in the output, which the sizes of the parts fix. Among
equal keys the order is exactly the input order (or its reverse) across the whole file.
Input and output are paths every worker can reach (on a cluster: a shared filesystem)."""

import errno
import functools
import math
import os
import stat
import tempfile
import uuid
import warnings
from typing import Any, Callable, Optional, Sequence, TypeVar

import numpy as np

import fixrec
from fixrec import _fixrec

from . import _tasks

__all__ = ["DistributedSortError", "check_arguments", "check_output", "default_partitions",
           "sort_file"]

# A partition task holds its parts, their concatenation and the sort's work memory:
# about three times the partition's bytes. A quarter of a worker's memory leaves room.
MEMORY_SHARE = 4
PARTITIONS_PER_THREAD = 2  # enough tasks that a slow worker does not hold up the rest
SAMPLE_PER_PARTITION = 128
MAX_SAMPLE = 100_000
MAX_KEY_COUNT = _fixrec.SORT_MAX_KEY_COUNT  # the sort library's limits
MAX_RECORD_LENGTH = _fixrec.SORT_MAX_RECORD_LENGTH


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
              record_length: int, keys: "Sequence[fixrec.Key | str]", tie: str = "input",
              client: Any = None, partitions: Optional[int] = None) -> None:
    """Sort the records of the file `source` into the file `output` on a Dask cluster.

    Parameters
    ----------
    source, output : path
        Regular files every worker reaches at the same path; `output` may be `source`.
        (``input=`` is the old name of `source` and still works.)
    record_length : int
        Bytes per record, 1 to 1048576.
    keys : sequence of fixrec.Key or str
        Keys, or key texts POSITION,LENGTH,TYPE[,DIRECTION] as the fixrec program reads
        them; the first decides first.
    tie : {"input", "reverse"}, optional
        Order of records whose keys are all equal, across the whole file.
    client : distributed.Client, optional
        Default: the current one.
    partitions : int, optional
        P; default: `default_partitions`.

    Returns
    -------
    None

    Raises
    ------
    OSError
        The input cannot be read or the output cannot be created (named by the path given).
    ValueError
        A bad record length, key (fixrec.SortError is one) or tie, an input that is not a
        regular file or not whole records; all found before any task starts.
    DistributedSortError
        A task failed; the message names it. The output then does not appear.

    Examples
    --------
    >>> with distributed.Client("tcp://10.0.0.5:8786") as client:  # doctest: +SKIP
    ...     sort_file("/shared/in.dat", "/shared/out.dat", 100, ["0,10,char"], client=client)
    """
    keys = [fixrec.Key.parse(k) if isinstance(k, str) else k for k in keys]
    record_count = check_arguments(source, record_length, keys, tie)
    check_output(output)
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
            _run(client, source, temporary, record_length, record_count, keys, tie,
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
    # A sort of no records checks the keys, not the contents of fields; its error names the
    # key and the reason.
    fixrec.sort(bytearray(), keys, tie=tie, record_length=record_length)
    # Records are split by their keys' bytes tagged with their index: one key more.
    width = sum(key.length for key in keys) + _tasks.INDEX_BYTES
    if len(keys) >= MAX_KEY_COUNT or width > MAX_RECORD_LENGTH:
        raise ValueError(f"the distributed sort takes at most {MAX_KEY_COUNT - 1} keys of at "
                         f"most {MAX_RECORD_LENGTH - _tasks.INDEX_BYTES} bytes in all")
    return record_count


def check_output(output: "os.PathLike[str] | str") -> None:
    """Check, before any task, that `output` can be written.

    Parameters
    ----------
    output : path
        The output file.

    Raises
    ------
    OSError
        Its folder is missing or takes no new files (IsADirectoryError: it is a folder);
        the error names `output` as given.
    """
    text = os.fspath(output)
    if text.endswith(os.sep) or os.path.isdir(text):
        raise IsADirectoryError(errno.EISDIR, "is a folder; give the name of a file", text)
    os.unlink(_create_output(output, 0))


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


def _create_output(output, size):
    """A temporary file of size bytes beside output, readable as a new file would be."""
    folder, name = os.path.split(os.path.abspath(output))
    try:
        descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".fixrec-part",
                                                 dir=folder)
    except OSError as error:  # named by the user's path, not the temporary one
        raise OSError(error.errno, f"cannot create a file in {folder}: {error.strerror}",
                      os.fspath(output)) from None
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
