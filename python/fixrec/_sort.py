"""Sorting, ordering and order checks of records in place."""

import operator

from . import _fixrec
from ._errors import raise_for_sort
from ._keys import sort_keys
from ._records import records_of

# The library's tie orders: input order, its reverse, or whatever is fastest.
TIE_ORDERS = {"input": -1, "reverse": 1, "speed": 0}

# The most threads the library starts for one call.
MAX_THREADS = 256


def _tie_order(tie):
    if tie not in TIE_ORDERS:
        raise ValueError(f"tie {tie!r}: expected 'input', 'reverse' or 'speed'")
    return TIE_ORDERS[tie]


def _thread_count(threads):
    """The library's thread count: None asks for one thread per processor (0)."""
    if threads is None:
        return 0
    if isinstance(threads, bool):
        raise TypeError("threads must be an integer or None, not bool")
    count = operator.index(threads)
    if count < 1 or count > MAX_THREADS:
        raise ValueError(f"threads {count}: expected 1 .. {MAX_THREADS}, or None for every "
                         "processor")
    return count


def sort(a, keys, tie="input", *, record_length=None, threads=1):
    """Sorts the records of a in place by keys; returns None.

    a is a one-dimensional, C-contiguous, writable structured array, or, with
    record_length, any writable buffer of whole records. keys is a list of field names
    (ascending), (field, "asc"|"desc") pairs or fixrec.Key descriptors; key 1 decides
    first. tie fixes the order of records whose keys are all equal: "input" keeps their
    order (stable), "reverse" reverses it, "speed" lets the library choose the fastest
    order of them (the same array and keys always give the same result, and an array
    already in order stays as it is). threads: how many threads may share the work
    (None: one per processor); the result is the same for any number. Raises TypeError
    for a field fixrec cannot order, SortError (a ValueError) with the library's text for
    a bad argument, ValueError for a thread count outside 1 .. 256, MemoryError when work
    memory runs out; a refused call changes nothing."""
    threads = _thread_count(threads)
    records = records_of(a, record_length, writable=True)
    code = _fixrec.sort(records.view, records.record_length, sort_keys(keys, records.dtype),
                        _tie_order(tie), threads)
    raise_for_sort(code)


def argsort(a, keys, tie="input", *, record_length=None, threads=1):
    """The record indices in the order sort would put the records in (an int64 array);
    a is not changed and may be read-only. Arguments and errors as sort."""
    threads = _thread_count(threads)
    records = records_of(a, record_length)
    code, order = _fixrec.argsort(records.view, records.record_length,
                                  sort_keys(keys, records.dtype), _tie_order(tie), threads)
    raise_for_sort(code)
    return order


def is_sorted(a, keys, *, record_length=None):
    """True when the records of a are in order by keys (equal keys in any order)."""
    records = records_of(a, record_length)
    code = _fixrec.is_sorted(records.view, records.record_length,
                             sort_keys(keys, records.dtype))
    raise_for_sort(code)
    return code == 1
