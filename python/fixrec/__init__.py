"""fixrec for Python: sort, order, check and search tables of fixed-length records, such
as NumPy structured arrays.

How the entries relate to NumPy's:

    fixrec.sort(a, keys)          in place, returns None     like a.sort(order=...)
    fixrec.sorted_copy(a, keys)   a sorted copy, a untouched like np.sort(a, order=...)
    fixrec.argsort(a, keys)       indices in sorted order    like np.argsort(a, order=..., kind="stable")
    fixrec.is_sorted(a, keys)     True when a is in order
    fixrec.join(left, right, keys, how)    index pairs of a join in key order, like
                                           pandas.merge(left, right, on=keys, how=how)
    fixrec.HashIndex(a, field).find(key)   indices of the records whose field is key
    fixrec.encode_text(text, charset)      text in ASCII or an EBCDIC code page
    fixrec.read_vb(path), fixrec.records(path, record_format="VB"|"lines")
                                  variable-length records over a memory map: offsets
                                  and lengths, which argsort takes

keys is a list of field names (ascending), (field, direction) pairs, or, for raw
records given with record_length=N, fixrec.Key(position, length, type, direction);
without keys, every field in order, as np.sort compares them. NumPy's order= and kind=
and pandas' ascending= are taken with their meaning there. tie="input" (the default)
keeps records with equal keys in their order, as NumPy's kind="stable"; "reverse"
reverses it; "speed" leaves it open.

    fixrec.pandas.sort_values(df, by, ascending)   like df.sort_values(..., kind="stable")
(fixrec.pandas imports pandas when first used; import fixrec alone does not)."""

import importlib
from typing import Any

from ._errors import SearchError, SortError
from ._index import HashIndex
from ._join import join
from ._keys import Key
from ._sort import argsort, is_sorted, sort, sorted_copy
from ._text import encode_text
from ._variable import VariableRecords, read_vb, records
from ._version import __version__

__all__ = ["Key", "HashIndex", "SearchError", "SortError", "VariableRecords", "__version__",
           "argsort", "encode_text", "is_sorted", "join", "read_vb", "records", "sort", "sorted_copy"]


def __getattr__(name: str) -> Any:
    # fixrec.pandas is imported when first named, so that pandas loads only when asked for.
    if name == "pandas":
        return importlib.import_module(".pandas", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
