"""fixrec for Python: sort, order, check and search tables of fixed-length records, such
as NumPy structured arrays.

How the entries relate to NumPy's:

    fixrec.sort(a, keys)          in place, returns None     like a.sort(order=...)
    fixrec.sorted_copy(a, keys)   a sorted copy, a untouched like np.sort(a, order=...)
    fixrec.argsort(a, keys)       indices in sorted order    like np.argsort(a, order=..., kind="stable")
    fixrec.is_sorted(a, keys)     True when a is in order
    fixrec.HashIndex(a, field).find(key)   indices of the records whose field is key
    fixrec.read_vb(path), fixrec.records(path, record_format="VB"|"lines")
                                  variable-length records over a memory map: offsets
                                  and lengths, which argsort takes

keys is a list of field names (ascending), (field, "asc"|"desc") pairs, or, for raw
records given with record_length=N, fixrec.Key(position, length, type, direction).
tie="input" (the default) keeps records with equal keys in their order, as NumPy's
kind="stable"; "reverse" reverses it; "speed" leaves it open."""

from ._errors import SearchError, SortError
from ._index import HashIndex
from ._keys import Key
from ._sort import argsort, is_sorted, sort, sorted_copy
from ._variable import VariableRecords, read_vb, records
from ._version import __version__

__all__ = ["Key", "HashIndex", "SearchError", "SortError", "VariableRecords", "__version__",
           "argsort", "is_sorted", "read_vb", "records", "sort", "sorted_copy"]
