"""The names of the key grammar for the sort library's codes: key types and directions,
and the one rule by which a direction may be written. Keys and error messages both name
keys through this module, which depends on nothing but the binding."""

from typing import Any, Dict

import numpy as np

from . import _fixrec

# The library's key types by the names of the key grammar, and its directions.
KEY_TYPES: Dict[str, int] = {
    "uint": _fixrec.SORT_KEY_UNSIGNED, "int": _fixrec.SORT_KEY_SIGNED,
    "char": _fixrec.SORT_KEY_CHARACTERS, "uint-be": _fixrec.SORT_KEY_UNSIGNED_BE,
    "int-be": _fixrec.SORT_KEY_SIGNED_BE, "float": _fixrec.SORT_KEY_FLOAT,
    "float-be": _fixrec.SORT_KEY_FLOAT_BE, "packed": _fixrec.SORT_KEY_PACKED,
    "zoned": _fixrec.SORT_KEY_ZONED, "decimal": _fixrec.SORT_KEY_DECIMAL,
    "time": _fixrec.SORT_KEY_TIME}
DIRECTIONS: Dict[str, int] = {"asc": _fixrec.SORT_ASCENDING, "desc": _fixrec.SORT_DESCENDING}
TYPE_NAMES: Dict[int, str] = {code: name for name, code in KEY_TYPES.items()}
DIRECTION_NAMES: Dict[int, str] = {code: name for name, code in DIRECTIONS.items()}

# The words of each direction, compared in lower case.
_WORDS = {"asc": _fixrec.SORT_ASCENDING, "ascending": _fixrec.SORT_ASCENDING,
          "a": _fixrec.SORT_ASCENDING, "desc": _fixrec.SORT_DESCENDING,
          "descending": _fixrec.SORT_DESCENDING, "d": _fixrec.SORT_DESCENDING}

DIRECTION_RULE = ("a direction is a word in any case: 'asc', 'ascending' or 'a' (smaller "
                  "first), 'desc', 'descending' or 'd' (larger first); or True / False as "
                  "pandas' ascending= reads them; or 1 / -1")


def direction_code(direction: Any) -> int:
    """The library's direction for a direction as people write it (DIRECTION_RULE);
    ValueError for anything else."""
    if isinstance(direction, (bool, np.bool_)):
        return _fixrec.SORT_ASCENDING if direction else _fixrec.SORT_DESCENDING
    if isinstance(direction, str) and direction.lower() in _WORDS:
        return _WORDS[direction.lower()]
    if not isinstance(direction, str) and hasattr(direction, "__index__"):
        number = direction.__index__()
        if number in (1, -1):
            return _fixrec.SORT_ASCENDING if number == 1 else _fixrec.SORT_DESCENDING
    raise ValueError(f"direction {direction!r}: {DIRECTION_RULE}")
