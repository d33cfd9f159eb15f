"""A hash index over one field of the records."""

import operator
from typing import Any, Optional, Union

import numpy as np

from . import _fixrec
from ._errors import raise_for_search
from ._keys import Key, field_key_type, field_of
from ._records import records_of

_NO_MATCH = None  # a key no record can hold (too long, or outside the field's range)


class HashIndex:
    """An index over one field of the records of `a`, for finding every record whose
    field equals a key.

    The index holds its own copy of the field's bytes, so it answers as the field was
    when built, whatever later happens to `a` (sorted, changed, resized); build a new
    index to see changes. ``close()`` (or leaving a ``with`` block) releases it.

    Parameters
    ----------
    a : numpy.ndarray or buffer
        A one-dimensional structured array (any strides, read-only too), or, with
        `record_length`, any buffer of whole records.
    field : str or Key
        A field name, or, with `record_length`, a `Key` whose type ("char", "uint",
        "int") says how `find` reads integer keys.
    record_length : int, optional
        Bytes per record of a raw buffer.

    Raises
    ------
    TypeError
        A field fixrec cannot match as NumPy does, a masked array.
    ValueError
        An unknown field, a partial-record buffer.
    SearchError
        A field or record length the search library refuses (a ValueError; ``code`` and
        ``text`` hold the library's code and text).
    MemoryError
        The index or its copy of the field does not fit in memory.

    Examples
    --------
    >>> a = np.array([(1,), (2,), (1,)], dtype=[("n", "<i4")])
    >>> with fixrec.HashIndex(a, "n") as index:
    ...     index.find(1)
    array([0, 2])
    """

    def __init__(self, a: Any, field: Union[str, Key], *,
                 record_length: Optional[int] = None) -> None:
        records = records_of(a, record_length)
        if isinstance(field, Key):
            position, length, key_type, _ = field.to_tuple()
            self._encode = _raw_encoder(length, key_type)
            label = f"field ({field.position},{field.length},{field.type})"
        else:
            position, field_dtype = field_of(records.dtype, field)
            length = field_dtype.itemsize
            field_key_type(field, field_dtype)  # refuses what cannot be matched as NumPy does
            self._encode = _field_encoder(field_dtype)
            label = f"field {field!r}"
        self._handle = None
        code, handle = _fixrec.build_search_index(
            records.view, records.record_length, position, length)
        raise_for_search(code, field=label, position=position, length=length,
                         record_length=records.record_length)
        self._handle = handle

    def find(self, key: Any) -> np.ndarray:
        """Return the indices of every record whose field equals `key`.

        Parameters
        ----------
        key : int or bytes-like
            An integer for an integer field, bytes for the others (a shorter ``S`` key
            is padded with zero bytes, as NumPy compares).

        Returns
        -------
        numpy.ndarray
            int64 record indices in table order; empty when no record matches.

        Raises
        ------
        ValueError
            The index is closed, or a bytes key of another length than the field.
        TypeError
            A key of a type the field cannot hold.
        """
        if self._handle is None:
            raise ValueError("the index is closed")
        encoded = self._encode(key)
        if encoded is _NO_MATCH:
            return np.empty(0, dtype=np.int64)
        code, indices = self._handle.find(encoded)
        raise_for_search(code, length=self._handle.key_length, key_length=len(encoded))
        return indices

    def close(self) -> None:
        """Release the index; `find` then refuses."""
        if self._handle is not None:
            self._handle.close()
        self._handle = None

    def __enter__(self) -> "HashIndex":
        return self

    def __exit__(self, *exc: Any) -> bool:
        self.close()
        return False


def _field_encoder(dtype):
    if dtype.kind in "iub" and dtype.subdtype is None:
        low, high = (0, 1) if dtype.kind == "b" else (np.iinfo(dtype).min, np.iinfo(dtype).max)

        def encode(key):
            value = operator.index(key)
            return np.array(value, dtype=dtype).tobytes() if low <= value <= high else _NO_MATCH

        return encode
    if dtype.kind == "S":

        def encode(key):
            key = _bytes_of(key)
            # NumPy pads shorter strings with zero bytes; a longer one equals no value.
            return key.ljust(dtype.itemsize, b"\0") if len(key) <= dtype.itemsize else _NO_MATCH

        return encode
    return _exact_bytes(dtype.itemsize)


def _raw_encoder(length, key_type):
    exact = _exact_bytes(length)
    if key_type == _fixrec.SORT_KEY_CHARACTERS:
        return exact

    def encode(key):
        if not hasattr(key, "__index__"):
            return exact(key)
        try:
            return operator.index(key).to_bytes(length, "little", signed=key_type == _fixrec.SORT_KEY_SIGNED)
        except OverflowError:
            return _NO_MATCH

    return encode


def _exact_bytes(length):
    def encode(key):
        key = _bytes_of(key)
        if len(key) != length:
            raise ValueError(f"key of {len(key)} bytes for a field of {length} bytes")
        return key

    return encode


def _bytes_of(key):
    if isinstance(key, (list, np.ndarray)):
        return np.asarray(key, dtype=np.uint8).tobytes()
    try:
        return memoryview(key).tobytes()
    except TypeError:
        raise TypeError(f"expected a bytes key, not {type(key).__name__}") from None
