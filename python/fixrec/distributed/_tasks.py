"""The tasks of the distributed sort, run on the workers: split a byte range of the input
by the partition boundaries, and sort one partition and write it at its final offset.

Records are compared through their tagged keys: the bytes of every sort key, followed by
the record's index in the file, ordered by the library with the sort's keys and the index
as the last key (descending for the reverse tie order). Tagged keys are all distinct, so
boundaries split even a file of one repeated key evenly, and a record's partition never
depends on which task reads it."""

import os

import numpy as np

import fixrec

INDEX_BYTES = 8
TIE_ORDERS = ("input", "reverse")


def tagged_keys(records, indices, keys):
    """A (count, width) uint8 array: for each record (records: a (count, record_length)
    uint8 array, indices: their indices in the file) its keys' bytes, one key after the
    other, then its index as a little-endian unsigned integer."""
    columns = [records[:, key.position:key.position + key.length] for key in keys]
    index = np.asarray(indices, dtype="<u8").view(np.uint8).reshape(-1, INDEX_BYTES)
    return np.ascontiguousarray(np.concatenate(columns + [index], axis=1))


def tagged_order_keys(keys, tie):
    """The keys that order tagged keys as the sort with keys and tie orders the records."""
    result, position = [], 0
    for key in keys:
        result.append(fixrec.Key(position, key.length, key.type, key.direction))
        position += key.length
    result.append(fixrec.Key(position, INDEX_BYTES, "uint", "desc" if tie == "reverse" else "asc"))
    return result


def partitions_of(tagged, boundaries, keys, tie):
    """For each tagged key, the number of boundaries at or before it in the sort's order:
    the partition its record belongs to."""
    both = np.concatenate([boundaries, tagged])
    # Stable, boundaries first: a record equal to a boundary (the very record the boundary
    # was drawn from) counts that boundary as before it.
    order = fixrec.argsort(both, tagged_order_keys(keys, tie), record_length=both.shape[1])
    is_boundary = order < len(boundaries)
    passed = np.cumsum(is_boundary)
    partition = np.empty(len(tagged), dtype=np.intp)
    partition[order[~is_boundary] - len(boundaries)] = passed[~is_boundary]
    return partition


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
    """Tagged keys of up to size records drawn from the whole file, in the sort's order."""
    rng = np.random.default_rng(seed)
    picks = np.arange(record_count) if size >= record_count else np.sort(
        rng.choice(record_count, size, replace=False))
    records = np.empty((len(picks), record_length), dtype=np.uint8)
    with open(path, "rb", buffering=0) as file:
        for row, index in enumerate(picks):
            data = os.pread(file.fileno(), record_length, int(index) * record_length)
            records[row] = np.frombuffer(data, dtype=np.uint8)
    tagged = tagged_keys(records, picks, keys)
    return tagged[fixrec.argsort(tagged, tagged_order_keys(keys, tie),
                                 record_length=tagged.shape[1])]


def split_chunk(name, path, record_length, first, count, keys, tie, boundaries):
    """Reads records first .. first + count - 1 and splits them by the boundaries: a list
    of one uint8 array per partition, records in file order."""
    try:
        records = read_records(path, record_length, first, count)
        partition = partitions_of(tagged_keys(records, np.arange(first, first + count), keys),
                                  boundaries, keys, tie)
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
