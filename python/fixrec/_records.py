"""Records as the libraries see them: one C-contiguous block of bytes and a record
length. Everything is checked here, before a library call, so that a refused call
leaves the records as they were."""

import operator
from typing import NamedTuple, Optional

import numpy as np


class Records(NamedTuple):
    view: np.ndarray  # one-dimensional uint8 view of every byte of the records
    record_length: int
    dtype: Optional[np.dtype]  # the structured dtype, or None for raw records


def records_of(a, record_length=None, writable=False):
    """The records of a one-dimensional, C-contiguous structured array, or, with
    record_length, of any buffer holding whole records."""
    if isinstance(a, np.ndarray) and a.dtype.names is not None:
        if a.ndim != 1:
            raise ValueError(f"a structured array must be one-dimensional, not {a.ndim}-dimensional")
        _check_array(a, writable)
        _refuse_objects(a.dtype)
        if record_length is not None and operator.index(record_length) != a.dtype.itemsize:
            raise ValueError(f"record_length {record_length} differs from the array's "
                             f"record size {a.dtype.itemsize}")
        return Records(a.view(np.uint8), a.dtype.itemsize, a.dtype)
    if record_length is None:
        raise TypeError(f"expected a structured NumPy array, or record_length= for records "
                        f"in a {type(a).__name__}")
    record_length = operator.index(record_length)
    if record_length < 1:
        raise ValueError(f"record_length must be at least 1, not {record_length}")
    if isinstance(a, np.ndarray):
        if a.dtype.hasobject:
            raise TypeError("an array of Python objects holds no records")
        _check_array(a, writable)
        view = a.reshape(-1).view(np.uint8)
    else:
        memory = memoryview(a)
        if not memory.c_contiguous:
            raise ValueError("the buffer must be C-contiguous")
        if writable and memory.readonly:
            raise ValueError("the buffer is read-only")
        view = np.frombuffer(memory.cast("B"), dtype=np.uint8)
    if view.size % record_length:
        raise ValueError(f"the buffer holds {view.size} bytes, not a whole number of "
                         f"{record_length}-byte records ({view.size % record_length} bytes over)")
    return Records(view, record_length, None)


def _check_array(a, writable):
    if not a.flags.c_contiguous:
        raise ValueError("the array must be C-contiguous")
    if writable and not a.flags.writeable:
        raise ValueError("the array is read-only")


def _refuse_objects(dtype):
    # Records holding Python object references are not plain bytes to be moved.
    for name in dtype.names:
        field_dtype = dtype.fields[name][0]
        if field_dtype.hasobject:
            raise TypeError(f"field {name!r} has type {field_dtype.str} (a Python object), "
                            "which fixrec cannot order or move")
