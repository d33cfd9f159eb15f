"""Joins of two tables of records on their keys."""

from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _fixrec
from ._keys import ChosenKey, Key, chosen_keys, field_of, key_labels, sort_keys
from ._records import Records, records_of
from ._sort import Ascending, Keys, _thread_count, raise_for_code

# Which unpaired records each kind of join keeps: (left's, right's).
HOW = {"inner": (False, False), "left": (True, False), "right": (False, True),
       "outer": (True, True)}

IndexPair = Tuple[np.ndarray, np.ndarray]


def join(left: Any, right: Any, keys: Optional[Keys] = None, how: str = "inner", *,
         left_keys: Optional[Keys] = None, right_keys: Optional[Keys] = None,
         ascending: Optional[Ascending] = None, threads: Optional[int] = 1,
         return_indices: bool = True,
         suffixes: Sequence[str] = ("_x", "_y")) -> Union[IndexPair, np.ndarray]:
    """Join two structured arrays on their keys, like ``pandas.merge(left, right, on=keys,
    how=how)``, in key order.

    Each side is ordered stably by its keys, as `argsort` orders it; a key on both sides
    gives every left × right pair of its records, the left records the major order, each
    side in its own input order; records without a partner (kept by "left", "right" and
    "outer") stand at their key's place.

    Parameters
    ----------
    left, right : numpy.ndarray
        One-dimensional structured arrays of any strides (read-only too).
    keys : str, tuple, Key or sequence of them, optional
        The keys of both sides, as `sort` takes them: field names present on both, or
        ``(field, direction)`` pairs; a descending key orders the result from the larger.
        Or give `left_keys` and `right_keys`.
    how : {"inner", "left", "right", "outer"}, default "inner"
        "inner" keeps the pairs only; "left" also left records without a partner,
        "right" right ones, "outer" both.
    left_keys, right_keys : optional
        The keys of each side when their fields differ (pandas' ``left_on`` and
        ``right_on``): the same number of keys, the n-th of each of the same type and
        size (``np.int32`` joins ``np.int32``, ``S8`` joins ``S8``) and direction.
    ascending : bool or sequence of bool, optional
        As for `sort`: the directions of keys given as field names.
    threads : int or None, optional
        As for `sort`: the threads that order each side (0 or None: one per processor).
    return_indices : bool, default True
        True: return the index pairs. False: return the joined records.
    suffixes : pair of str, default ("_x", "_y")
        For the joined records: added to the names of fields that both sides have and
        that are not keys given by `keys`.

    Returns
    -------
    (left_index, right_index) : tuple of numpy.ndarray
        With `return_indices` (the default): int64 arrays of one length, the n-th pair of
        the join being ``left[left_index[n]]`` and ``right[right_index[n]]``; -1 on the
        side a record has no partner on.
    numpy.ndarray
        Without: a structured array of the pairs, the left fields then the right ones; a
        field of `keys` appears once, from whichever side has the record; the fields of a
        side without a partner are zero (zero bytes: 0, 0.0, b"", "").

    Raises
    ------
    TypeError
        A side that is not a structured array, keys of different types or sizes on the
        two sides, a field fixrec cannot order, no keys, both `keys` and `left_keys`.
    ValueError
        An unknown field, `how`, direction or thread count.
    SortError
        Keys the sort library refuses, or a field that holds no value of its key's type
        (its message names the side, the record and the key).
    MemoryError
        Work memory, or memory for the pairs, ran out.

    Examples
    --------
    >>> people = np.array([(2, b"bo"), (1, b"al"), (2, b"cy")], dtype=[("id", "<i4"), ("name", "S2")])
    >>> orders = np.array([(2, 10), (3, 20), (2, 30)], dtype=[("id", "<i4"), ("amount", "<i8")])
    >>> fixrec.join(people, orders, "id")
    (array([0, 0, 2, 2]), array([0, 2, 0, 2]))
    >>> fixrec.join(people, orders, "id", how="outer")
    (array([ 1,  0,  0,  2,  2, -1]), array([-1,  0,  2,  0,  2,  1]))
    >>> fixrec.join(people, orders, "id", return_indices=False).tolist()
    [(2, b'bo', 10), (2, b'bo', 30), (2, b'cy', 10), (2, b'cy', 30)]
    """
    if how not in HOW:
        raise ValueError(f"how {how!r}: expected 'inner', 'left', 'right' or 'outer'")
    keep_left, keep_right = HOW[how]
    thread_count = _thread_count(threads)
    sides = (records_of(left), records_of(right))
    chosen = _chosen_keys(sides, keys, left_keys, right_keys, ascending)
    tuples = [sort_keys(side_keys, side.dtype) for side, side_keys in zip(sides, chosen)]
    _check_alike(sides, chosen)
    code, failed, left_index, right_index = _fixrec.join(
        sides[0].view, sides[0].record_length, tuples[0], sides[1].view, sides[1].record_length,
        tuples[1], keep_left, keep_right, thread_count)
    if code < 0:
        side_name = ("left", "right")[failed]
        labels = [f"{side_name} {label}" for label in key_labels(chosen[failed],
                                                                  sides[failed].dtype)]
        raise_for_code(code, sides[failed], chosen[failed], tuples[failed], labels)
    assert left_index is not None and right_index is not None
    if return_indices:
        return left_index, right_index
    shared = _shared_names(keys, left, right)
    return _joined_records(left, right, left_index, right_index, shared, suffixes)


def _chosen_keys(sides: Tuple[Records, Records], keys, left_keys, right_keys,
                 ascending) -> Tuple[List[ChosenKey], List[ChosenKey]]:
    if keys is not None and (left_keys is not None or right_keys is not None):
        raise TypeError("give keys= for both sides, or left_keys= and right_keys=, not both")
    if keys is None and (left_keys is None or right_keys is None):
        raise TypeError("a join needs its keys: keys= for both sides, or left_keys= and "
                        "right_keys=")
    given = (keys, keys) if keys is not None else (left_keys, right_keys)
    chosen = tuple(chosen_keys(side_keys, None, ascending, side.dtype, side.record_length)
                   for side, side_keys in zip(sides, given))
    if not chosen[0] or not chosen[1]:
        raise TypeError("a join needs at least one key")
    if len(chosen[0]) != len(chosen[1]):
        raise TypeError(f"the left side has {len(chosen[0])} keys, the right side "
                        f"{len(chosen[1])}: each key of one side is matched with one of the other")
    return chosen[0], chosen[1]


def _check_alike(sides, chosen):
    # Records of the two sides are compared as one kind of record: each key must read the
    # same bytes the same way on both.
    for left_key, right_key in zip(*chosen):
        forms = [[tuple(item[1:]) for item in sort_keys([key], side.dtype)]
                 for side, key in zip(sides, (left_key, right_key))]
        if forms[0] != forms[1]:
            raise TypeError(f"left {_describe(left_key, sides[0].dtype)} and right "
                            f"{_describe(right_key, sides[1].dtype)} differ in type, size "
                            "or direction: give both sides the same (e.g. with astype)")


def _describe(key: ChosenKey, dtype) -> str:
    if isinstance(key, Key):
        return f"{key!r}"
    name, direction = key
    order = "descending" if direction == _fixrec.SORT_DESCENDING else "ascending"
    return f"key {name!r} ({field_of(dtype, name)[1].str}, {order})"


def _shared_names(keys, left, right) -> List[str]:
    # The fields joined by name on both sides, written once in the joined records.
    if keys is None:
        return []
    given = [keys] if isinstance(keys, (str, tuple, Key)) else list(keys)
    names = [item[0] if isinstance(item, tuple) else item for item in given]
    return [name for name in names if isinstance(name, str)
            and name in left.dtype.names and name in right.dtype.names]


def _joined_records(left, right, left_index, right_index, shared, suffixes) -> np.ndarray:
    if len(suffixes) != 2 or not all(isinstance(suffix, str) for suffix in suffixes):
        raise TypeError("suffixes must be a pair of strings")
    left_names = list(left.dtype.names)
    right_names = [name for name in right.dtype.names if name not in shared]
    clashes = set(left_names) & set(right_names)
    fields = ([(_named(name, clashes, suffixes[0]), name, left) for name in left_names] +
              [(_named(name, clashes, suffixes[1]), name, right) for name in right_names])
    out_names = [out_name for out_name, _, _ in fields]
    if len(set(out_names)) != len(out_names):
        raise ValueError(f"the suffixes {tuple(suffixes)!r} give two fields one name")
    dtype = np.dtype([(out_name, side.dtype.fields[name][0]) for out_name, name, side in fields])
    joined = np.zeros(len(left_index), dtype=dtype)
    has_left = left_index >= 0
    has_right = right_index >= 0
    for out_name, name, side in fields:
        index, present = (left_index, has_left) if side is left else (right_index, has_right)
        joined[out_name][present] = side[name][index[present]]
    for name in shared:
        # A key written once: a right record without a left partner brings its own.
        only_right = ~has_left
        joined[name][only_right] = right[name][right_index[only_right]]
    return joined


def _named(name: str, clashes, suffix: str) -> str:
    return name + suffix if name in clashes else name
