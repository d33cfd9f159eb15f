"""fixrec for pandas DataFrames: ``sort_values`` ordered by fixrec, with pandas' meaning.

    import fixrec.pandas
    fixrec.pandas.sort_values(df, by=["region", "amount"], ascending=[True, False])
    df.fixrec.sort_values(by="amount")          # the same, as a DataFrame accessor

The result is what ``df.sort_values(by, ascending=..., kind="stable")`` returns: the rows
of `df` reordered, index included, rows with equal keys in their order in `df`, and
missing values (NaN, NaT, None, pd.NA) last, or first with ``na_position="first"``.

The sort columns may hold numbers (NumPy's and pandas' nullable integers and floats),
booleans, datetimes (tz-aware too) and time spans, bytes or str (as Python compares them:
by bytes, by code points). The module imports pandas; ``import fixrec`` alone does not."""

from typing import Any, Hashable, List, Optional, Sequence, Tuple, Union

import numpy as np
import pandas as pd  # type: ignore[import]

from ._fixrec import distinct_objects
from ._key_names import DIRECTION_NAMES, direction_code
from ._sort import argsort

__all__ = ["sort_values", "SortAccessor"]

By = Union[Hashable, List[Hashable]]
Ascending = Union[bool, Sequence[bool]]

_NA_POSITIONS = ("last", "first")


def sort_values(df: pd.DataFrame, by: By, ascending: Ascending = True, *,
                na_position: str = "last", ignore_index: bool = False,
                threads: Optional[int] = 1) -> pd.DataFrame:
    """Return `df` sorted by the columns `by`, as ``df.sort_values(..., kind="stable")``.

    Parameters
    ----------
    df : pandas.DataFrame
    by : column label or list of them
        The sort columns, the first deciding first.
    ascending : bool or list of bool, default True
        The direction of every column, or one for each (any direction fixrec takes:
        ``"desc"``, ``-1`` too).
    na_position : {"last", "first"}, default "last"
        Where rows with a missing value in a sort column go, whatever the direction.
    ignore_index : bool, default False
        Number the result's rows 0, 1, ... instead of keeping the index.
    threads : int or None, optional
        As for `fixrec.sort`: 1 by default, 0 or None for one per processor.

    Returns
    -------
    pandas.DataFrame
        A new DataFrame; `df` is not changed.

    Raises
    ------
    KeyError
        A label of `by` that is no column.
    TypeError
        A sort column of a kind fixrec cannot order as pandas does (categories, objects,
        complex numbers, periods, text with a trailing NUL); the message names it.
    ValueError
        `ascending` of another length than `by`, an unknown `na_position`, a column
        label that is not unique.

    Examples
    --------
    >>> df = pd.DataFrame({"g": [2, 1, 2], "x": [0.5, float("nan"), -1.0]})
    >>> fixrec.pandas.sort_values(df, ["g", "x"], ascending=[False, True])
       g    x
    2  2 -1.0
    0  2  0.5
    1  1  NaN
    """
    labels = list(by) if isinstance(by, list) else [by]  # a tuple is one label, as in pandas
    if isinstance(ascending, (list, tuple, np.ndarray)):
        if len(ascending) != len(labels):
            raise ValueError(f"Length of ascending ({len(ascending)}) != length of by "
                             f"({len(labels)})")
        directions = [direction_code(a) for a in ascending]
    else:
        directions = [direction_code(ascending)] * len(labels)
    if na_position not in _NA_POSITIONS:
        raise ValueError(f"na_position {na_position!r}: expected 'last' or 'first'")
    records, keys = _sort_records(df, labels, directions, na_position == "last")
    order = argsort(records, keys, threads=threads)
    result = df.take(order)
    if ignore_index:
        result = result.reset_index(drop=True)
    return result


def _sort_records(df, labels, directions, na_last) -> Tuple[np.ndarray, List[Tuple[str, str]]]:
    # One structured array of the sort columns, with a missing-value flag before each
    # column that has missing values, and the keys that order it.
    fields: List[Tuple[str, np.ndarray]] = []
    keys: List[Tuple[str, str]] = []
    flag_direction = "asc" if na_last else "desc"  # a missing value's flag is 1
    for number, (label, direction) in enumerate(zip(labels, directions)):
        values, missing = _column_values(df, label)
        if missing is not None:
            fields.append((f"na{number}", missing))
            keys.append((f"na{number}", flag_direction))
        fields.append((f"c{number}", values))
        keys.append((f"c{number}", DIRECTION_NAMES[direction]))
    records = np.empty(len(df), dtype=[(name, values.dtype) for name, values in fields])
    for name, values in fields:
        records[name] = values
    return records, keys


def _column_values(df, label) -> Tuple[np.ndarray, Optional[np.ndarray]]:
    """A sort column as a NumPy array fixrec orders as pandas does, with the missing
    values replaced, and where they were (None when there are none)."""
    if label not in df.columns:
        raise KeyError(label)
    column = df[label]
    if isinstance(column, pd.DataFrame):
        raise ValueError(f"The column label {label!r} is not unique.")
    dtype = column.dtype
    if dtype == object or isinstance(dtype, pd.StringDtype):
        return _text_ranks(column, label)
    missing = column.isna().to_numpy()
    if not missing.any():
        missing = None
    if isinstance(dtype, pd.DatetimeTZDtype):
        column = column.dt.tz_convert("UTC").dt.tz_localize(None)  # the instants' order
        dtype = column.dtype
    if isinstance(dtype, np.dtype) and dtype.kind in "biufmM":
        values = column.to_numpy()
        if missing is not None and dtype.kind in "fmM":
            values = np.where(missing, np.zeros((), dtype), values)  # NaN and NaT equal
        return values, missing
    numpy_dtype = getattr(dtype, "numpy_dtype", None)
    if isinstance(numpy_dtype, np.dtype) and numpy_dtype.kind in "biuf":
        # pandas' nullable integers, floats and booleans.
        return column.to_numpy(dtype=numpy_dtype, na_value=numpy_dtype.type(0)), missing
    raise _cannot_order(label, dtype, "")


def _text_ranks(column, label) -> Tuple[np.ndarray, Optional[np.ndarray]]:
    # Each row's rank among the column's distinct values, and where values are missing.
    # The rows share few string objects as a rule, so the distinct objects are found by
    # identity, checked, converted and ranked once each, and the rows take their ranks.
    objects = column.to_numpy(dtype=object)
    numbers, firsts = distinct_objects(objects)
    distinct = objects[firsts]
    kind = pd.api.types.infer_dtype(distinct, skipna=True)
    if kind not in ("string", "bytes", "empty"):
        raise _cannot_order(label, column.dtype, f" holding {kind} values")
    missing = pd.isna(distinct)
    if missing.any():
        distinct = np.where(missing, b"" if kind == "bytes" else "", distinct)
        row_missing: Optional[np.ndarray] = missing[numbers]
    else:
        row_missing = None
    values = _fixed_width_text(distinct, label, column.dtype)
    if len(distinct) == len(objects):
        return values, row_missing  # every row its own object: the text is the key
    return _ranks(values)[numbers], row_missing


def _fixed_width_text(objects, label, dtype):
    # bytes as NumPy's S and str as its U compare as Python compares them (bytes, code
    # points), except for a trailing NUL, which fixed-width text cannot hold. str of ASCII
    # only is held as S: the same order, one byte a character instead of four.
    try:
        values = objects.astype("S")
    except UnicodeEncodeError:
        values = objects.astype("U")
    joined = objects[0][:0].join(objects) if len(objects) else ""  # all str or all bytes
    if (b"\0" if isinstance(joined, bytes) else "\0") not in joined:
        return values  # no NUL anywhere, so none at an end
    lengths = np.fromiter(map(len, objects), dtype=np.int64, count=len(objects))
    if not np.array_equal(np.char.str_len(values), lengths):
        raise _cannot_order(label, dtype, " with a value that ends in a NUL")
    return values


def _ranks(values: np.ndarray) -> np.ndarray:
    # Dense ranks of the values in fixrec's order of their field: equal values one rank,
    # in the smallest unsigned integer type that holds them.
    order = argsort(values.view([("v", values.dtype)]), [("v", "asc")])
    ordered = values[order]
    starts = np.ones(len(values), dtype=bool)
    np.not_equal(ordered[1:], ordered[:-1], out=starts[1:])
    ranks = np.empty(len(values), dtype=np.min_scalar_type(max(len(values) - 1, 0)))
    ranks[order] = np.cumsum(starts) - 1
    return ranks


def _cannot_order(label, dtype, detail):
    return TypeError(f"column {label!r} has dtype {dtype}{detail}, which fixrec cannot order "
                     "as pandas does; sort columns hold numbers, booleans, datetimes, time "
                     "spans, bytes or str")


@pd.api.extensions.register_dataframe_accessor("fixrec")
class SortAccessor:
    """``df.fixrec.sort_values(by, ...)``: `sort_values` of this module for `df`."""

    def __init__(self, df: pd.DataFrame) -> None:
        self._df = df

    def sort_values(self, by: By, ascending: Ascending = True, **options: Any) -> pd.DataFrame:
        """`fixrec.pandas.sort_values` of this DataFrame."""
        return sort_values(self._df, by, ascending, **options)
