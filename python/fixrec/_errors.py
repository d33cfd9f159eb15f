"""The libraries' status codes as Python exceptions, translated in this one place: an
English message that names the argument, key or field and the reason, with the library's
code and its own text kept as attributes."""

from typing import Optional, Sequence, Tuple

import numpy as np

from . import _fixrec
from ._key_names import DIRECTION_NAMES, TYPE_NAMES


class SortError(ValueError):
    """An argument the sort library refused.

    Attributes
    ----------
    code : int
        The library's status code (``_fixrec.SORT_…``).
    text : str
        The library's own text for the code.
    """

    def __init__(self, message: str, code: int) -> None:
        super().__init__(message)
        self.code = code
        self.text = _fixrec.sort_error_text(code)


class SearchError(ValueError):
    """An argument the search library refused.

    Attributes
    ----------
    code : int
        The library's outcome code (``_fixrec.HASH_…``).
    text : str
        The library's own text for the code.
    """

    def __init__(self, message: str, code: int) -> None:
        super().__init__(message)
        self.code = code
        self.text = _fixrec.search_error_text(code)


class LibraryMemoryError(MemoryError):
    """Work memory ran out in a library call (a MemoryError).

    Attributes
    ----------
    code : int
        The library's status code.
    text : str
        The library's own text for the code.
    """

    def __init__(self, message: str, code: int, text: str) -> None:
        super().__init__(message)
        self.code = code
        self.text = text


KeyTuple = Tuple[int, int, int, int]


def _key_check(record_length: int, key: KeyTuple) -> int:
    # The library's verdict on one key alone: a sort of no records checks the keys.
    return _fixrec.sort(np.zeros(0, np.uint8), record_length, [key],
                        _fixrec.SORT_TIE_SPEED)


def _placement(code: int, key: KeyTuple, record_length: int) -> str:
    position, length, key_type, direction = key
    if code == _fixrec.SORT_KEY_OUTSIDE_RECORD:
        if position < 0:
            return f"position {position} is negative; positions count from 0"
        return (f"bytes {position} to {position + length - 1} run past the end of the "
                f"{record_length}-byte record")
    if code == _fixrec.SORT_BAD_KEY_LENGTH:
        return f"length {length}: expected 1 to {record_length} bytes"
    if code == _fixrec.SORT_BAD_KEY_DIRECTION:
        return f"direction code {direction}: expected asc or desc"
    if code == _fixrec.SORT_BAD_KEY_TYPE_LENGTH:
        return f"length {length} is not one a {TYPE_NAMES[key_type]} key can have"
    return f"type code {key_type}: expected one of {', '.join(TYPE_NAMES.values())}"


def raise_for_sort(code: int, *, record_length: int = 0, keys: Sequence[KeyTuple] = (),
                   labels: Sequence[str] = (), tie: object = None,
                   bad_field: Optional[Tuple[int, int]] = None) -> None:
    """Raises the exception for a negative sort status; returns for 0 and 1. labels name
    the keys as the caller gave them (a field name, a Key); bad_field is (record, key),
    both from 0, of a field that holds no value of its key's type."""
    if code >= 0:
        return
    if code == _fixrec.SORT_OUT_OF_MEMORY:
        raise LibraryMemoryError("not enough memory for the sort's work area", code,
                                 _fixrec.sort_error_text(code))
    raise SortError(_sort_message(code, record_length, keys, labels, tie, bad_field), code)


def _label(number, keys, labels) -> str:
    return labels[number] if number < len(labels) else describe_key(number, keys[number])


def _sort_message(code, record_length, keys, labels, tie, bad_field) -> str:
    if code == _fixrec.SORT_BAD_RECORD_LENGTH:
        return (f"record_length {record_length}: expected 1 to "
                f"{_fixrec.SORT_MAX_RECORD_LENGTH} bytes")
    if code == _fixrec.SORT_BAD_RECORD_COUNT:
        return "the records number more than 2147483647, the most one call sorts"
    if code == _fixrec.SORT_BAD_KEY_COUNT:
        return f"keys: expected 1 to {_fixrec.SORT_MAX_KEY_COUNT} keys, not {len(keys)}"
    if code == _fixrec.SORT_BAD_TIE_ORDER:
        return f"tie {tie!r}: expected 'input', 'reverse' or 'speed'"
    if code == _fixrec.SORT_BAD_FIELD:
        if bad_field is not None and 0 <= bad_field[1] < len(keys):
            record, number = bad_field
            type_name = TYPE_NAMES.get(keys[number][2], "its type's")
            return (f"record {record} (counted from 0), {_label(number, keys, labels)}: the "
                    f"field holds no {type_name} value; nothing was changed")
        return ("a record holds bytes that are no value of its packed, zoned or decimal key's "
                "type; nothing was changed")
    for number, key in enumerate(keys):
        key_code = _key_check(record_length, key)
        if key_code < 0:
            return f"{_label(number, keys, labels)}: {_placement(key_code, key, record_length)}"
    return f"sort refused the arguments ({_fixrec.sort_error_text(code)}, code {code})"


def describe_key(number: int, key: KeyTuple) -> str:
    """'key N (POSITION,LENGTH,TYPE,DIRECTION)' for the N-th key, counted from 0."""
    position, length, key_type, direction = key
    text = ",".join([str(position), str(length), TYPE_NAMES.get(key_type, str(key_type)),
                     DIRECTION_NAMES.get(direction, str(direction))])
    return f"key {number + 1} ({text})"


def raise_for_search(code: int, *, field: str = "the key", position: int = 0,
                     length: int = 0, record_length: int = 0,
                     key_length: Optional[int] = None) -> None:
    """Raises the exception for a negative search outcome; returns for HASH_OK."""
    if code >= 0:
        return
    if code == _fixrec.HASH_OUT_OF_MEMORY:
        raise LibraryMemoryError("not enough memory for the index", code,
                                 _fixrec.search_error_text(code))
    raise SearchError(_search_message(code, field, position, length, record_length,
                                      key_length), code)


def _search_message(code, field, position, length, record_length, key_length) -> str:
    if code == _fixrec.HASH_KEY_OUTSIDE_RECORD:
        if position < 0:
            return f"{field}: position {position} is negative; positions count from 0"
        return (f"{field}: bytes {position} to {position + length - 1} run past the end of "
                f"the {record_length}-byte record")
    if code == _fixrec.HASH_BAD_KEY_LENGTH:
        return f"{field}: length {length}: expected 1 to {record_length} bytes"
    if code == _fixrec.HASH_BAD_RECORD_LENGTH:
        return (f"record_length {record_length}: expected 1 to "
                f"{_fixrec.HASH_MAX_RECORD_LENGTH} bytes")
    if code == _fixrec.HASH_BAD_RECORD_COUNT:
        return "the records number more than 2147483647, the most one index holds"
    if code == _fixrec.HASH_KEY_LENGTH_MISMATCH:
        return f"key of {key_length} bytes for a field of {length} bytes"
    if code == _fixrec.HASH_BAD_PARAMETER:
        return "the index is closed"
    return f"search refused the arguments ({_fixrec.search_error_text(code)}, code {code})"

