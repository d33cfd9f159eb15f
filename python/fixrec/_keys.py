"""Sort keys: field names, (field, direction) pairs and raw Key descriptors, turned into
the sort library's (position, length, type, direction) tuples."""

import sys
from typing import Any, List, NamedTuple, Optional, Tuple, Union

import numpy as np

from . import _fixrec
from ._errors import describe_key
from ._key_names import DIRECTION_NAMES, KEY_TYPES, TYPE_NAMES, direction_code

UCS4_BYTES = 4  # one character of a NumPy unicode field
# Positions and lengths beyond these cannot describe bytes of any record.
_LOWEST, _HIGHEST = -(2**31), 2**31 - 1


class Key(NamedTuple):
    """A key of raw records, as the fixrec program's ``--key`` describes one.

    Parameters
    ----------
    position : int
        Byte offset of the key's first byte in the record, from 0.
    length : int
        Key length in bytes.
    type : str
        ``"char"`` bytes compared from the first, unsigned; ``"uint"``/``"int"``
        little-endian unsigned or two's-complement integers of any length,
        ``"uint-be"``/``"int-be"`` big-endian ones; ``"float"``/``"float-be"`` IEEE
        binary16/32/64 (length 2, 4 or 8) in NumPy's order (-0 equals +0, NaNs above
        +inf); ``"packed"``, ``"zoned"`` and ``"decimal"`` decimal numbers by value
        (``"decimal-ebcdic"``: numeric text in EBCDIC);
        ``"time"`` a little-endian int64 whose most negative value (NaT) sorts after
        every time.
    direction : str, bool or int, default "asc"
        ``"asc"`` (smaller first) or ``"desc"`` (larger first), or any other way the
        sort functions take a direction (``"DESC"``, ``False``, ``-1``).

    Examples
    --------
    >>> import fixrec
    >>> fixrec.Key(0, 10, "char")
    Key(position=0, length=10, type='char', direction='asc')
    >>> fixrec.Key.parse("6,5,packed,desc")
    Key(position=6, length=5, type='packed', direction='desc')
    """

    position: int
    length: int
    type: str
    direction: Union[str, bool, int] = "asc"

    @classmethod
    def parse(cls, text: str) -> "Key":
        """Read a key text with the fixrec program's own grammar.

        Parameters
        ----------
        text : str
            ``POSITION,LENGTH,TYPE[,DIRECTION]``, e.g. ``"0,10,char"``.

        Returns
        -------
        Key
            The key the text describes.

        Raises
        ------
        ValueError
            The program refuses the text; the message is the program's:
            ``bad key 'TEXT': reason``.
        TypeError
            `text` is not a str.

        Examples
        --------
        >>> fixrec.Key.parse("10,4,int,desc")
        Key(position=10, length=4, type='int', direction='desc')
        """
        if not isinstance(text, str):
            raise TypeError(f"a key text must be a str, not {type(text).__name__}")
        reason, key = _fixrec.parse_key_text(text)
        if reason is not None or key is None:
            raise ValueError(f"bad key '{text}': {reason}")
        return cls.from_tuple(key)

    @classmethod
    def from_tuple(cls, key: "tuple[int, int, int, int]") -> "Key":
        """The key of a library key tuple (position, length, type code, direction code)."""
        position, length, key_type, direction = key
        return cls(position, length, TYPE_NAMES[key_type], DIRECTION_NAMES[direction])

    def to_tuple(self) -> "tuple[int, int, int, int]":
        """The library's ``(position, length, type code, direction code)`` for this key.

        Raises
        ------
        ValueError
            An unknown type or direction, or a position or length no record can have.
        """
        if self.type not in KEY_TYPES:
            raise ValueError(f"key type {self.type!r}: expected one of {', '.join(KEY_TYPES)}")
        return (_whole(self.position, "position"), _whole(self.length, "length"),
                KEY_TYPES[self.type], direction_code(self.direction))


def _whole(value, what):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"Key {what} must be an integer, not {type(value).__name__}")
    number = int(value.__index__())
    if not _LOWEST <= number <= _HIGHEST:
        raise ValueError(f"Key {what} {number} is out of range: a record holds at most "
                         f"{_fixrec.SORT_MAX_RECORD_LENGTH} bytes")
    return number


def is_little_endian(dtype):
    return dtype.byteorder == "<" or (dtype.byteorder == "=" and sys.byteorder == "little")


_KINDS = {"c": "a complex number", "U": "a unicode string", "O": "a Python object",
          "M": "a date and time", "m": "a time span", "V": "a nested record"}


def cannot_order(name, dtype, reason=None):
    """The TypeError for a field fixrec cannot order or match as NumPy does; reason says
    what the field is (by default from its kind)."""
    if reason is None and dtype.subdtype is not None:
        reason = "a subarray of other than unsigned bytes"
    elif reason is None:
        floating = f"a floating-point number of {dtype.itemsize} bytes"
        reason = floating if dtype.kind == "f" else _KINDS.get(dtype.kind, "unsupported")
    return TypeError(f"field {name!r} has type {dtype.str} ({reason}), which fixrec cannot order")


def field_keys(name, dtype, offset, direction):
    """The library's key tuples that order a field of this dtype at offset as NumPy orders
    its values, or TypeError naming the field and its type when the library cannot."""
    little = dtype.itemsize == 1 or is_little_endian(dtype)
    kind, size = dtype.kind, dtype.itemsize
    if dtype.subdtype is not None:
        if dtype.subdtype[0] != np.dtype(np.uint8):
            raise cannot_order(name, dtype)
        key_type = "char"
    elif kind in "iu":
        key_type = ("int" if kind == "i" else "uint") + ("" if little else "-be")
    elif kind == "b":
        key_type = "uint"
    elif kind == "f" and size in (2, 4, 8):
        key_type = "float" if little else "float-be"
    elif kind == "S" or (kind == "V" and dtype.names is None):
        key_type = "char"
    elif kind == "U" and not little:
        key_type = "char"  # big-endian code points compare as bytes
    elif kind == "U":
        # Code points, as NumPy compares them: one little-endian word per character.
        return [(offset + i, UCS4_BYTES, KEY_TYPES["uint"], direction)
                for i in range(0, size, UCS4_BYTES)]
    elif kind in "Mm" and little:
        key_type = "time"
    elif kind in "Mm":
        raise cannot_order(name, dtype, f"{_KINDS[kind]} in big-endian byte order")
    else:
        raise cannot_order(name, dtype)
    return [(offset, size, KEY_TYPES[key_type], direction)]


def field_of(dtype, name):
    """(offset, dtype) of a named field of a structured dtype."""
    if dtype is None:
        raise TypeError(f"field {name!r}: field names need a structured array; "
                        "describe keys of raw records with fixrec.Key")
    if not isinstance(name, str) or dtype.names is None or name not in dtype.names:
        raise ValueError(f"no field named {name!r}")
    field_dtype, offset = dtype.fields[name][:2]
    return offset, field_dtype


# One key of a call once its form is settled: a raw Key, or a field name with the
# library's direction code.
ChosenKey = Union[Key, Tuple[str, int]]


def chosen_keys(keys: Any, order: Any, ascending: Any, dtype: Optional[np.dtype],
                record_length: int) -> List[ChosenKey]:
    """The keys of a call, each a Key or a (field name, direction code) pair.

    keys, or NumPy's order= (not both): a field name, a (name, direction) pair, a Key, or a
    sequence of them. Without either, every field of a structured array in order, as
    np.sort compares them, or the whole raw record as one char key. order= then breaks ties
    by the fields it leaves out, in order, as NumPy's does. ascending= (a direction or one
    for each key, as pandas' sort_values takes it) gives the directions of field names
    given without one."""
    if keys is not None and order is not None:
        raise TypeError("give the keys or order= (NumPy's name for them), not both")
    given = keys if keys is not None else order
    if given is None:
        given = list(dtype.names) if dtype is not None and dtype.names is not None else [
            Key(0, record_length, "char")]
    elif isinstance(given, (str, Key)):
        given = [given]
    chosen: List[ChosenKey] = []
    directed = []  # which keys carry a direction of their own
    for item in given:
        if isinstance(item, Key):
            chosen.append(item)
            directed.append(True)
        elif isinstance(item, tuple) and len(item) == 2:
            chosen.append((item[0], direction_code(item[1])))
            directed.append(True)
        else:
            chosen.append((item, _fixrec.SORT_ASCENDING))
            directed.append(False)
    if ascending is not None:
        chosen = _with_ascending(chosen, directed, ascending)
    if order is not None and dtype is not None and dtype.names is not None:
        named = {item[0] for item in chosen if isinstance(item, tuple)}
        chosen += [(name, _fixrec.SORT_ASCENDING) for name in dtype.names if name not in named]
    return chosen


def _with_ascending(chosen, directed, ascending):
    if any(directed):
        raise ValueError("ascending= gives the directions of field names; a key given as a "
                         "pair or a Key carries its own")
    if isinstance(ascending, (list, tuple, np.ndarray)):
        if len(ascending) != len(chosen):
            raise ValueError(f"ascending= has {len(ascending)} directions for {len(chosen)} "
                             "keys")
        codes = [direction_code(item) for item in ascending]
    else:
        codes = [direction_code(ascending)] * len(chosen)
    return [(item[0], code) for item, code in zip(chosen, codes)]


def key_labels(keys: List[ChosenKey], dtype: Optional[np.dtype] = None) -> List[str]:
    """How each of the library's keys for the chosen keys is named in messages: 'key
    'name'' for a field (once for each library key the field takes, given the structured
    dtype), 'key N (…)' for a Key, counted from 1."""
    labels = []
    for number, item in enumerate(keys):
        if isinstance(item, Key):
            labels.append(describe_key(number, item.to_tuple()))
            continue
        name = item[0]
        parts = 1
        if dtype is not None and dtype.names is not None and name in dtype.names:
            offset, field_dtype = field_of(dtype, name)
            parts = len(field_keys(name, field_dtype, offset, 0))
        labels += [f"key {name!r}"] * parts
    return labels


def sort_keys(keys: List[ChosenKey], dtype: Optional[np.dtype]) -> List[Tuple[int, int, int, int]]:
    """The library's key tuples for the chosen keys of records of the given structured
    dtype (None for raw records)."""
    result = []
    for item in keys:
        if isinstance(item, Key):
            result.append(item.to_tuple())
            continue
        name, direction = item
        offset, field_dtype = field_of(dtype, name)
        result += field_keys(name, field_dtype, offset, direction)
    return result
