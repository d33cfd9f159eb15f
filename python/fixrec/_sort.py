"""Sorting, ordering and order checks of records."""

import operator
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np

from . import _fixrec
from ._errors import raise_for_sort
from ._key_names import DIRECTION_RULE
from ._keys import Key, chosen_keys, key_labels, sort_keys
from ._records import Records, records_of
from ._variable import VariableRecords, key_entries

# The library's tie orders: input order, its reverse, or whatever is fastest.
TIE_ORDERS = {"input": _fixrec.SORT_TIE_INPUT_ORDER, "reverse": _fixrec.SORT_TIE_REVERSE_ORDER,
              "speed": _fixrec.SORT_TIE_SPEED}

# NumPy's sort kinds, and whether each leaves the order of equal records open.
KINDS = {"stable": False, "mergesort": False, "quicksort": True, "heapsort": True}

Direction = Union[str, bool, int]
KeySpec = Union[str, Tuple[str, Direction], Key]
Keys = Union[KeySpec, Sequence[KeySpec]]
Ascending = Union[Direction, Sequence[Direction]]


# The most threads the library starts for one call.
MAX_THREADS = _fixrec.SORT_MAX_THREAD_COUNT


def _tie_order(tie, kind=None):
    # The library's tie order from tie= and NumPy's kind=: a kind that leaves equal records
    # in any order lets the library take the fastest one when no tie is given.
    open_order = False
    if kind is not None:
        if not isinstance(kind, str) or kind.lower() not in KINDS:
            raise ValueError(f"kind {kind!r}: expected one of NumPy's 'stable', 'mergesort', "
                             "'quicksort' or 'heapsort'")
        open_order = KINDS[kind.lower()]
    if tie is None:
        tie = "speed" if open_order else "input"
    elif kind is not None and not open_order and tie != "input":
        raise ValueError(f"kind={kind!r} keeps equal records in input order; tie={tie!r} "
                         "does not")
    if tie not in TIE_ORDERS:
        raise ValueError(f"tie {tie!r}: expected 'input', 'reverse' or 'speed'")
    return TIE_ORDERS[tie]


def _thread_count(threads):
    # The library's thread count: None or 0 asks for one thread per processor (0).
    if threads is None:
        return 0
    if isinstance(threads, bool):
        raise TypeError("threads must be an integer or None, not bool")
    count = operator.index(threads)
    if count < 0 or count > MAX_THREADS:
        raise ValueError(f"threads {count}: expected 1 .. {MAX_THREADS}, or 0 or None for one "
                         "per processor")
    return count


def _call(entry, records, keys, tie, labels=None):
    # One library call with the keys' labels at hand for its error message (labels: how
    # the caller named the keys, when they are not `keys` themselves).
    key_tuples = sort_keys(keys, records.dtype)
    result = entry(records.view, records.record_length, key_tuples, *tie)
    code = result[0] if isinstance(result, tuple) else result
    if code < 0:
        raise_for_code(code, records, keys, key_tuples, labels)
    return result


def raise_for_code(code, records, keys, key_tuples, labels=None):
    """Raises the exception for the library's negative code on these records and keys,
    naming the record and key of a field that holds no value of its type."""
    bad_field = None
    if code == _fixrec.SORT_BAD_FIELD:
        _, record, key = _fixrec.find_bad_field(records.view, records.record_length, key_tuples)
        bad_field = (record, key)
    raise_for_sort(code, record_length=records.record_length, keys=key_tuples,
                   labels=labels or key_labels(keys, records.dtype), bad_field=bad_field)


def _keys_of(records, keys, order, ascending):
    return chosen_keys(keys, order, ascending, records.dtype, records.record_length)


def sort(a: Any, keys: Optional[Keys] = None, tie: Optional[str] = None, *,
         order: Optional[Keys] = None, kind: Optional[str] = None,
         ascending: Optional[Ascending] = None, record_length: Optional[int] = None,
         threads: Optional[int] = 1) -> None:
    """Sort the records of `a` in place, like ``ndarray.sort(order=...)``.

    Unlike ``np.sort``, which returns a sorted copy, this changes `a` and returns None;
    `sorted_copy` is the copying form.

    Parameters
    ----------
    a : numpy.ndarray or writable buffer
        A one-dimensional, C-contiguous, writable structured array, or, with
        `record_length`, any writable buffer of whole records (bytearray, uint8 array,
        np.memmap).
    keys : str, tuple, Key or sequence of them, optional
        Field names, ``(field, direction)`` pairs or `Key` descriptors; the first key
        decides first. Without keys (and without `order`), every field in order, as
        ``np.sort`` compares a structured array, or the whole raw record as bytes.
    tie : {"input", "reverse", "speed"}, optional
        Order of records whose keys are all equal: "input" (the default) keeps it
        (stable, as NumPy's ``kind="stable"``), "reverse" reverses it, "speed" lets the
        library choose the fastest order (the same array and keys always give the same
        result, and an array already in order stays as it is).
    order : str or sequence, optional
        NumPy's name for the keys, with NumPy's meaning: the fields it leaves out break
        ties, in their order in the dtype. Give `keys` or `order`, not both.
    kind : {"stable", "mergesort", "quicksort", "heapsort"}, optional
        NumPy's sort kinds: "stable" and "mergesort" are what fixrec does anyway;
        "quicksort" and "heapsort" leave equal records in any order, so without `tie` the
        fastest order ("speed") is taken.
    ascending : bool or sequence of bool, optional
        As in pandas' ``sort_values``: the direction of every key, or one for each, for
        keys given as field names without a direction of their own.
    record_length : int, optional
        Bytes per record of a raw buffer.
    threads : int or None, optional
        How many threads may share the work, 1 .. 256 (default 1); 0 or None for one per
        processor. The result is the same for any number.

    Returns
    -------
    None

    Raises
    ------
    TypeError
        A field fixrec cannot order, a masked array, a bad `record_length` type, both
        `keys` and `order`.
    ValueError
        A strided, read-only or partial-record buffer, an unknown field, tie, kind or
        direction, a tie that `kind` does not allow.
    SortError
        Keys or a record length the sort library refuses (a ValueError; ``code`` and
        ``text`` hold the library's code and text).
    MemoryError
        Work memory ran out.

    Notes
    -----
    Wherever a direction is given (a pair's second item, `ascending`, a `Key`), {rule}.

    A call that raises has changed nothing. Concurrent calls on the same memory take
    turns; calls on different arrays run in parallel.

    Examples
    --------
    >>> a = np.array([(2, b"b"), (1, b"a"), (2, b"a")], dtype=[("n", "<i4"), ("s", "S1")])
    >>> fixrec.sort(a, [("n", "desc"), "s"])
    >>> a.tolist()
    [(2, b'a'), (2, b'b'), (1, b'a')]
    >>> fixrec.sort(a, ["n", "s"], ascending=[False, True])  # as pandas writes it
    >>> fixrec.sort(a, order="n")  # as NumPy writes it: "s" breaks the ties
    >>> a.tolist()
    [(1, b'a'), (2, b'a'), (2, b'b')]
    """
    tie_code = _tie_order(tie, kind)
    threads = _thread_count(threads)
    records = records_of(a, record_length, writable=True)
    _call(_fixrec.sort, records, _keys_of(records, keys, order, ascending), (tie_code, threads))


def sorted_copy(a: Any, keys: Optional[Keys] = None, tie: Optional[str] = None, *,
                order: Optional[Keys] = None, kind: Optional[str] = None,
                ascending: Optional[Ascending] = None, record_length: Optional[int] = None,
                threads: Optional[int] = 1) -> np.ndarray:
    """Return a sorted copy of the records of `a`, like ``np.sort(a, order=...)``.

    Parameters
    ----------
    a : numpy.ndarray or buffer
        A one-dimensional structured array of any strides (read-only too), or, with
        `record_length`, any buffer of whole records.
    keys, tie, order, kind, ascending, record_length, threads
        As for `sort`.

    Returns
    -------
    numpy.ndarray
        A new C-contiguous array: of `a`'s dtype for a structured array, else uint8 of
        ``record_length`` columns per record.

    Raises
    ------
    TypeError, ValueError, SortError, MemoryError
        As for `sort`; `a` is never changed.

    Examples
    --------
    >>> a = np.array([(2, b"b"), (1, b"a")], dtype=[("n", "<i4"), ("s", "S1")])
    >>> fixrec.sorted_copy(a, ["n"]).tolist(), a.tolist()
    ([(1, b'a'), (2, b'b')], [(2, b'b'), (1, b'a')])
    """
    tie_code = _tie_order(tie, kind)
    threads = _thread_count(threads)
    records = records_of(a, record_length)
    copy = np.array(records.view, copy=True)
    _call(_fixrec.sort, records._replace(view=copy), _keys_of(records, keys, order, ascending),
          (tie_code, threads))
    if records.dtype is not None:
        return copy.view(records.dtype)
    return copy.reshape(-1, records.record_length)


def argsort(a: Any, keys: Optional[Keys] = None, tie: Optional[str] = None, *,
            order: Optional[Keys] = None, kind: Optional[str] = None,
            ascending: Optional[Ascending] = None, record_length: Optional[int] = None,
            threads: Optional[int] = 1, pad_short: bool = False) -> np.ndarray:
    """Return the record indices in the order `sort` would put the records in.

    Parameters
    ----------
    a : numpy.ndarray, buffer or VariableRecords
        A one-dimensional structured array of any strides (read-only too), or, with
        `record_length`, any buffer of whole records, or the variable-length records of
        `read_vb` or `records` (keys then are `Key` descriptors, positions counted from
        the record's first byte: a VB record's data start at 4, after its descriptor
        word; a key past a line's end is padded with blanks).
    keys, tie, order, kind, ascending, record_length, threads
        As for `sort`.
    pad_short : bool, optional
        VB records: a key past a record's end is padded with binary zeros (the control
        statements' OPTION VLSHRT) instead of raising ValueError.

    Returns
    -------
    numpy.ndarray
        int64 indices, like ``np.argsort(a, order=..., kind="stable")``.

    Raises
    ------
    TypeError, ValueError, SortError, MemoryError
        As for `sort`.

    Examples
    --------
    >>> a = np.array([(3,), (1,), (2,)], dtype=[("n", "<i4")])
    >>> fixrec.argsort(a, ["n"])
    array([1, 2, 0])
    """
    tie_code = _tie_order(tie, kind)
    threads = _thread_count(threads)
    if isinstance(a, VariableRecords):
        return _argsort_variable(a, keys, (tie_code, threads), pad_short)
    records = records_of(a, record_length)
    return _call(_fixrec.argsort, records, _keys_of(records, keys, order, ascending),
                 (tie_code, threads))[1]


def _argsort_variable(a, keys, tie, pad_short):
    # The records' key bytes side by side are raw records of their own, ordered by the
    # library as any raw records are; the keys, moved onto them, keep their types.
    given = sort_keys(keys, None)
    view, width, moved = key_entries(a, given, pad_short)
    if not moved:
        raise ValueError("variable-length records need at least one key")
    entry_keys = [Key.from_tuple(key) for key in moved]
    return _call(_fixrec.argsort, Records(view, width, None), entry_keys, tie,
                 labels=key_labels(keys, None))[1]


def is_sorted(a: Any, keys: Optional[Keys] = None, *, order: Optional[Keys] = None,
              ascending: Optional[Ascending] = None,
              record_length: Optional[int] = None) -> bool:
    """Return True when the records of `a` are in order by `keys` (ties in any order).

    Parameters
    ----------
    a : numpy.ndarray or buffer
        A one-dimensional structured array of any strides, or, with `record_length`,
        any buffer of whole records.
    keys, order, ascending, record_length
        As for `sort`.

    Returns
    -------
    bool

    Raises
    ------
    TypeError, ValueError, SortError
        As for `sort`.

    Examples
    --------
    >>> fixrec.is_sorted(np.array([(1,), (2,)], dtype=[("n", "<i4")]), ["n"])
    True
    """
    records = records_of(a, record_length)
    return _call(_fixrec.is_sorted, records, _keys_of(records, keys, order, ascending), ()) == 1


sort.__doc__ = (sort.__doc__ or "").replace("{rule}", DIRECTION_RULE)
