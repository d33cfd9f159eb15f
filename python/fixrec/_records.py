"""Records as the libraries see them: one C-contiguous block of bytes and a record
length. Everything is checked here, before a library call, so that a refused call
leaves the records as they were."""

import operator
from typing import Any, NamedTuple, Optional

import numpy as np

from . import _fixrec


class Records(NamedTuple):
    view: np.ndarray  # one-dimensional uint8 view of every byte of the records
    record_length: int
    dtype: Optional[np.dtype]  # the structured dtype, or None for raw records


def records_of(a: Any, record_length: Optional[int] = None, writable: bool = False) -> Records:
    """The records of a one-dimensional structured array, or, with record_length, of any
    buffer holding whole records. A call that writes (writable) needs the records in one
    C-contiguous block, the block it changes; a call that only reads takes any strides
    (a[::2], a field subset) and reads a copy."""
    if isinstance(a, np.ma.MaskedArray):
        raise TypeError("a is a masked array: fixrec would ignore its mask; pass a.data, or "
                        "a.filled(value) to replace the masked values")
    if record_length is not None:
        record_length = _length_argument(record_length)
    if isinstance(a, np.ndarray) and a.dtype.names is not None:
        if a.ndim != 1:
            raise ValueError(f"a structured array must be one-dimensional, not {a.ndim}-dimensional")
        _refuse_objects(a.dtype)
        if record_length is not None and record_length != a.dtype.itemsize:
            raise ValueError(f"record_length {record_length} differs from the array's "
                             f"record size {a.dtype.itemsize}")
        if writable or a.flags.c_contiguous:
            _check_array(a, writable)
            return Records(a.view(np.uint8), a.dtype.itemsize, a.dtype)
        return Records(_fixrec.copy_records(a), a.dtype.itemsize, a.dtype)
    if record_length is None:
        raise TypeError(f"expected a structured NumPy array, or record_length= for records "
                        f"in a {type(a).__name__}")
    if record_length < 1:
        raise ValueError(f"record_length must be at least 1, not {record_length}")
    if isinstance(a, np.ndarray):
        if a.dtype.hasobject:
            raise TypeError("an array of Python objects holds no records")
        if writable or a.flags.c_contiguous:
            _check_array(a, writable)
            view = a.reshape(-1).view(np.uint8)
        else:
            view = np.ascontiguousarray(a).reshape(-1).view(np.uint8)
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


def _length_argument(record_length: Any) -> int:
    if isinstance(record_length, bool) or not hasattr(record_length, "__index__"):
        raise TypeError(f"record_length must be a whole number of bytes, not "
                        f"{type(record_length).__name__} {record_length!r}")
    return operator.index(record_length)


def _check_array(a, writable):
    if not a.flags.c_contiguous:
        raise ValueError("the array must be C-contiguous: sort moves records within one "
                         "block (sort a copy, e.g. a[::2].copy(), or use sorted_copy)")
    if writable and not a.flags.writeable:
        raise ValueError("the array is read-only")


def _refuse_objects(dtype):
    # Records holding Python object references are not plain bytes to be moved.
    for name in dtype.names:
        field_dtype = dtype.fields[name][0]
        if field_dtype.hasobject:
            raise TypeError(f"field {name!r} has type {field_dtype.str} (a Python object), "
                            "which fixrec cannot order or move")
