"""Files of variable-length records: VB records (each starting with a 4-byte record
descriptor word whose first two bytes, big-endian, give its length counting the word)
and text lines (each ending at a newline, which belongs to it). The records stay in a
read-only memory map of the file; an array of offsets and one of lengths say where each
lies, found and checked by the same scanner as the fixrec program's."""

import mmap
import os
from typing import Any, Optional

import numpy as np

from . import _fixrec

# The longest record a descriptor word can state.
MAX_VB_LENGTH = 65535

# Records whose key bytes are gathered at a time, which bounds the gather's index arrays.
_CHUNK_RECORDS = 1 << 20


class VariableRecords:
    """Records of varying length over one buffer.

    Attributes
    ----------
    data : numpy.ndarray
        uint8, every byte of the file (a read-only memory map).
    offsets, lengths : numpy.ndarray
        int64, where each record starts in `data` and how many bytes it has (its
        descriptor word or newline included).
    record_format : {"VB", "lines"}
    """

    def __init__(self, data: np.ndarray, offsets: np.ndarray, lengths: np.ndarray,
                 record_format: str):
        self.data = data
        self.offsets = offsets
        self.lengths = lengths
        self.record_format = record_format

    def __len__(self) -> int:
        return int(self.offsets.size)

    def __getitem__(self, i: int) -> bytes:
        start = int(self.offsets[i])
        return self.data[start:start + int(self.lengths[i])].tobytes()

    def data_lengths(self) -> np.ndarray:
        """The bytes of each record that keys may cover: all but a line's newline."""
        if self.record_format != "lines" or len(self) == 0:
            return self.lengths
        last = self.data[self.offsets + self.lengths - 1]
        return self.lengths - (last == ord("\n"))

    def __repr__(self) -> str:
        return f"VariableRecords({len(self)} records, record_format={self.record_format!r})"


def _map(path) -> np.ndarray:
    with open(path, "rb") as f:
        if os.fstat(f.fileno()).st_size == 0:
            return np.zeros(0, dtype=np.uint8)
        return np.frombuffer(mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ), dtype=np.uint8)


def read_vb(path: Any, max_length: int = MAX_VB_LENGTH) -> VariableRecords:
    """Read a file of VB records.

    Parameters
    ----------
    path : str or os.PathLike
    max_length : int, optional
        The longest record allowed, its descriptor word included (the program's
        ``--record-length``), 4 .. 65535.

    Returns
    -------
    VariableRecords

    Raises
    ------
    ValueError
        A bad record, naming the file and the record (counted from 1): a descriptor word
        stating fewer than 4 bytes or more than `max_length`, or whose bytes 3 and 4 are
        not zero, or a file that ends inside a record.
    OSError
        The file cannot be read.
    """
    return records(path, record_format="VB", record_length=max_length)


def records(path: Any, record_format: str = "F", record_length: Optional[int] = None) -> Any:
    """The records of a file, as the fixrec program reads them with ``--record-format``.

    Parameters
    ----------
    path : str or os.PathLike
    record_format : {"F", "VB", "V", "lines"}
        "F": records of `record_length` bytes, returned as a read-only uint8 array of
        shape (records, record_length) over a memory map; "VB"/"V" (see `read_vb`) and
        "lines" give a `VariableRecords`.
    record_length : int, optional
        F: the record length (required); VB: the longest record (default 65535); lines:
        the longest line, its newline not counted (default: any).

    Returns
    -------
    numpy.ndarray or VariableRecords

    Raises
    ------
    ValueError
        An unknown format, a bad length, a bad record or a partial fixed-length record.
    """
    fmt = str(record_format).upper()
    data = _map(path)
    name = os.fsdecode(path)
    if fmt == "F":
        if record_length is None or record_length < 1:
            raise ValueError("record_format 'F' needs record_length, at least 1")
        if data.size % record_length:
            raise ValueError(f"'{name}': size {data.size} bytes is not a multiple of the "
                             f"record length {record_length}")
        return data.reshape(-1, record_length)
    if fmt in ("VB", "V"):
        limit = MAX_VB_LENGTH if record_length is None else record_length
        if not 4 <= limit <= MAX_VB_LENGTH:
            raise ValueError(f"the record length of VB records is from 4 to {MAX_VB_LENGTH}, "
                             f"not {limit}")
        kind = "VB"
    elif fmt == "LINES":
        limit = 0 if record_length is None else record_length
        if limit < 0:
            raise ValueError(f"record_length must not be negative, not {limit}")
        kind = "lines"
    else:
        raise ValueError(f"record_format {record_format!r}: expected 'F', 'VB', 'V' or 'lines'")
    reason, offsets, lengths = _fixrec.scan_records(data, kind, limit, name)
    if reason is not None or offsets is None or lengths is None:
        raise ValueError(reason)
    return VariableRecords(data, offsets, lengths, kind)


def key_entries(records: VariableRecords, key_tuples, pad_short: bool):
    """The key bytes of every record side by side, each key padded past a record's end
    (binary zeros for VB records, blanks for lines), as raw records for the sort library,
    and the key tuples moved onto them. A VB record too short for a key raises ValueError
    unless pad_short."""
    count = len(records)
    widths = [length for _, length, _, _ in key_tuples]
    width = max(sum(widths), 1)
    entries = np.empty((count, width), dtype=np.uint8)
    data_lengths = records.data_lengths()
    reach = max((position + length for position, length, _, _ in key_tuples), default=0)
    if records.record_format == "VB" and not pad_short and count:
        short = np.flatnonzero(data_lengths < reach)
        if short.size:
            first = int(short[0])
            raise ValueError(f"record {first + 1} is {int(data_lengths[first])} bytes long, "
                             f"too short for the keys, which need {reach} (pad_short=True "
                             "pads their fields with zeros)")
    fill = ord(" ") if records.record_format == "lines" else 0
    moved = []
    column = 0
    for position, length, key_type, direction in key_tuples:
        moved.append((column, length, key_type, direction))
        columns = position + np.arange(length, dtype=np.int64)
        for start in range(0, count, _CHUNK_RECORDS):
            stop = min(count, start + _CHUNK_RECORDS)
            inside = columns[None, :] < data_lengths[start:stop, None]
            index = np.where(inside, records.offsets[start:stop, None] + columns[None, :], 0)
            taken = records.data[index] if records.data.size else np.zeros_like(index, np.uint8)
            entries[start:stop, column:column + length] = np.where(inside, taken, fill)
        column += length
    return entries.reshape(-1), width, moved
