"""Sort keys: field names, (field, direction) pairs and raw Key descriptors, turned into
the sort library's (position, length, type, direction) tuples."""

import sys
from typing import NamedTuple

import numpy as np

from . import _fixrec
from ._errors import describe_key

# The library's key types and directions.
KEY_TYPES = {"uint": _fixrec.SORT_KEY_UNSIGNED, "int": _fixrec.SORT_KEY_SIGNED,
             "char": _fixrec.SORT_KEY_CHARACTERS}
DIRECTIONS = {"asc": _fixrec.SORT_ASCENDING, "desc": _fixrec.SORT_DESCENDING}
# Positions and lengths beyond these cannot describe bytes of any record.
_LOWEST, _HIGHEST = -(2**31), 2**31 - 1


class Key(NamedTuple):
    """A key of raw records: byte position from 0, length in bytes, type ("char": bytes
    compared from the first, unsigned; "uint"/"int": little-endian unsigned or
    two's-complement integers of any length) and direction ("asc" or "desc")."""

    position: int
    length: int
    type: str
    direction: str = "asc"

    @classmethod
    def parse(cls, text):
        """A Key from the text POSITION,LENGTH,TYPE[,DIRECTION], e.g. "0,10,char"."""
        parts = text.split(",")
        if len(parts) not in (3, 4):
            raise ValueError(f"key {text!r}: expected POSITION,LENGTH,TYPE[,DIRECTION]")
        try:
            position, length = int(parts[0], 10), int(parts[1], 10)
        except ValueError:
            raise ValueError(f"key {text!r}: POSITION and LENGTH must be whole numbers") from None
        key = cls(position, length, parts[2], parts[3] if len(parts) == 4 else "asc")
        key.to_tuple()  # refuses an unknown type or direction now
        return key

    def to_tuple(self):
        if self.type not in KEY_TYPES:
            raise ValueError(f"key type {self.type!r}: expected one of {', '.join(KEY_TYPES)}")
        return (_whole(self.position, "position"), _whole(self.length, "length"),
                KEY_TYPES[self.type], _direction(self.direction))


def _whole(value, what):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"Key {what} must be an integer, not {type(value).__name__}")
    number = int(value.__index__())
    if not _LOWEST <= number <= _HIGHEST:
        raise ValueError(f"Key {what} {number} is out of range: a record holds at most "
                         f"{_fixrec.SORT_MAX_RECORD_LENGTH} bytes")
    return number


def _direction(direction):
    if direction not in DIRECTIONS:
        raise ValueError(f"direction {direction!r}: expected 'asc' or 'desc'")
    return DIRECTIONS[direction]


def field_key_type(name, dtype):
    """The library's key type for a field of this dtype, or TypeError naming the field and
    its type when the library cannot order it as NumPy does."""
    little = dtype.byteorder == "<" or (dtype.byteorder == "=" and sys.byteorder == "little")
    if dtype.subdtype is not None:
        base = dtype.subdtype[0]
        if base == np.dtype(np.uint8):
            return KEY_TYPES["char"]
        reason = "a subarray of other than unsigned bytes"
    elif dtype.kind in "iu" and (dtype.itemsize == 1 or little):
        return KEY_TYPES["int"] if dtype.kind == "i" else KEY_TYPES["uint"]
    elif dtype.kind == "b":
        return KEY_TYPES["uint"]
    elif dtype.kind == "S" or (dtype.kind == "V" and dtype.names is None):
        return KEY_TYPES["char"]
    elif dtype.kind in "iu":
        reason = "a big-endian integer"
    elif dtype.kind == "V":
        reason = "a nested record"
    else:
        reason = {"f": "a floating-point number", "c": "a complex number",
                  "U": "a unicode string", "O": "a Python object",
                  "M": "a date and time", "m": "a time span"}.get(dtype.kind, "unsupported")
    raise TypeError(f"field {name!r} has type {dtype.str} ({reason}), which fixrec cannot order")


def field_of(dtype, name):
    """(offset, dtype) of a named field of a structured dtype."""
    if dtype is None:
        raise TypeError(f"field {name!r}: field names need a structured array; "
                        "describe keys of raw records with fixrec.Key")
    if not isinstance(name, str) or dtype.names is None or name not in dtype.names:
        raise ValueError(f"no field named {name!r}")
    field_dtype, offset = dtype.fields[name][:2]
    return offset, field_dtype


def key_labels(keys):
    """How each of keys is named in messages: 'key 'name'' for a field, 'key N (…)' for a
    Key, counted from 1."""
    if isinstance(keys, (str, Key)):
        keys = [keys]
    labels = []
    for number, item in enumerate(keys):
        if isinstance(item, Key):
            labels.append(describe_key(number, item.to_tuple()))
        else:
            name = item[0] if isinstance(item, tuple) and len(item) == 2 else item
            labels.append(f"key {name!r}")
    return labels


def sort_keys(keys, dtype):
    """The library's key tuples for keys of records of the given structured dtype (None
    for raw records)."""
    if isinstance(keys, (str, Key)):
        keys = [keys]
    result = []
    for item in keys:
        if isinstance(item, Key):
            result.append(item.to_tuple())
            continue
        if isinstance(item, tuple) and len(item) == 2:
            name, direction = item
        else:
            name, direction = item, "asc"
        offset, field_dtype = field_of(dtype, name)
        key_type = field_key_type(name, field_dtype)
        result.append((offset, field_dtype.itemsize, key_type, _direction(direction)))
    return result
