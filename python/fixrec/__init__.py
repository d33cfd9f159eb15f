"""fixrec for Python: sort, order, check and search tables of fixed-length records, such
as NumPy structured arrays, in place.

    fixrec.sort(a, keys, tie="input")       sorts a in place
    fixrec.argsort(a, keys, tie="input")    the indices in sorted order, a untouched
    fixrec.is_sorted(a, keys)               True when a is in order
    fixrec.HashIndex(a, field).find(key)    indices of the records whose field is key

keys is a list of field names (ascending), (field, "asc"|"desc") pairs, or, for raw
records given with record_length=N, fixrec.Key(position, length, type, direction)."""

from ._errors import SearchError, SortError
from ._index import HashIndex
from ._keys import Key
from ._sort import argsort, is_sorted, sort

__all__ = ["Key", "HashIndex", "SearchError", "SortError", "argsort", "is_sorted", "sort"]
