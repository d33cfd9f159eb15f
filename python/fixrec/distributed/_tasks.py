"""The tasks of the distributed sort, run on the workers: split a byte range of the input
by the partition boundaries, and sort one partition and write it at its final offset.

Records are compared through a composite key: every sort key rewritten so that plain
byte comparison gives fixrec's order, followed by the record's index in the file (or its
complement for the reverse tie order). Composite keys are all distinct, so boundaries
split even a file of one repeated key evenly, and a record's partition never depends on
which task reads it."""

import os

import numpy as np

import fixrec

INDEX_BYTES = 8
TIE_ORDERS = ("input", "reverse")


def composite_keys(records, indices, keys, tie):
    """One 'S' value per record (records: a (count, record_length) uint8 array, indices:
    their indices in the file) whose byte order is the order of the sort with keys and
    tie, ties broken by file index."""
    columns = []
    for key in keys:
        column = records[:, key.position:key.position + key.length]
        if key.type != "char":
            column = column[:, ::-1].copy()  # most significant byte first
            if key.type == "int":
                column[:, 0] ^= 0x80  # negative numbers below positive ones
        if key.direction == "desc":
            column = ~column
        columns.append(column)
    index = np.asarray(indices, dtype=np.uint64)
    if tie == "reverse":
        index = ~index
    columns.append(index.astype(">u8").view(np.uint8).reshape(-1, INDEX_BYTES))
    joined = np.ascontiguousarray(np.concatenate(columns, axis=1))
    return joined.view(f"S{joined.shape[1]}").ravel()


def read_records(path, record_length, first, count):
    """Records first .. first + count - 1 of the file as a (count, record_length) array."""
    data = np.empty(count * record_length, dtype=np.uint8)
    with open(path, "rb", buffering=0) as file:
        file.seek(first * record_length)
        view, done = memoryview(data), 0
        while done < len(data):
            got = file.readinto(view[done:])
            if not got:
                raise OSError(f"{path}: file ended early, at byte {file.tell()}")
            done += got
    return data.reshape(count, record_length)


def sample_keys(path, record_length, record_count, keys, tie, size, seed=0):
    """Composite keys of up to size records drawn from the whole file, sorted."""
    rng = np.random.default_rng(seed)
    picks = np.arange(record_count) if size >= record_count else np.sort(
        rng.choice(record_count, size, replace=False))
    records = np.empty((len(picks), record_length), dtype=np.uint8)
    with open(path, "rb", buffering=0) as file:
        for row, index in enumerate(picks):
            data = os.pread(file.fileno(), record_length, int(index) * record_length)
            records[row] = np.frombuffer(data, dtype=np.uint8)
    return np.sort(composite_keys(records, picks, keys, tie))


def split_chunk(name, path, record_length, first, count, keys, tie, boundaries):
    """Reads records first .. first + count - 1 and splits them by the boundaries: a list
    of one uint8 array per partition, records in file order."""
    try:
        records = read_records(path, record_length, first, count)
        partition = np.searchsorted(boundaries, composite_keys(records, np.arange(first, first + count), keys, tie),
                                    side="right")
        grouped = records[np.argsort(partition, kind="stable")]
        ends = np.cumsum(np.bincount(partition, minlength=len(boundaries) + 1))
        starts = np.concatenate([[0], ends[:-1]])
        return [grouped[s:e].ravel() for s, e in zip(starts, ends)]
    except Exception as error:
        raise RuntimeError(f"{name}: {error}") from error


def part_sizes(parts):
    return [len(part) for part in parts]


def part(parts, number):
    return parts[number]


def sort_partition(name, output, record_length, keys, tie, offset, *parts):
    """Sorts the records of one partition (its parts in file order) with fixrec and
    writes them at byte offset of the output; returns the number of bytes written.
    Running it again writes the same bytes to the same place."""
    try:
        records = np.concatenate(parts) if len(parts) > 1 else np.array(parts[0])
        if len(records) == 0:
            return 0
        fixrec.sort(records, keys, tie=tie, record_length=record_length)
        descriptor = os.open(output, os.O_WRONLY)
        try:
            view, done = memoryview(records), 0
            while done < len(view):
                done += os.pwrite(descriptor, view[done:], offset + done)
            os.fsync(descriptor)
        finally:
            os.close(descriptor)
        return done
    except Exception as error:
        raise RuntimeError(f"{name}: {error}") from error
