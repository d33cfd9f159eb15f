"""A hash index over one field of the records."""

import math
import numbers
import operator
from typing import Any, List, Optional, Union

import numpy as np

from . import _fixrec
from ._errors import raise_for_search
from ._keys import Key, cannot_order, field_of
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
        A field name, or, with `record_length`, a `Key` whose type says how `find`
        reads its keys: integers for "uint", "int", "uint-be", "int-be" and "time",
        numbers for "float" and "float-be", bytes for every type.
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
            position, length, _, _ = field.to_tuple()  # refuses an unknown type
            self._encode = _raw_encoder(length, field.type)
            label = f"field ({field.position},{field.length},{field.type})"
        else:
            position, field_dtype = field_of(records.dtype, field)
            length = field_dtype.itemsize
            self._encode = _field_encoder(field, field_dtype)
            label = f"field {field!r}"
        self._handle = None
        code, handle = _fixrec.build_search_index(
            records.view, records.record_length, position, length)
        raise_for_search(code, field=label, position=position, length=length,
                         record_length=records.record_length)
        self._handle = handle

    def find(self, key: Any) -> Union[np.ndarray, List[np.ndarray]]:
        """Return the indices of every record whose field equals `key`.

        Parameters
        ----------
        key : int, float, bytes-like, str, or a list or tuple of them
            An integer for an integer field, a number for a float field (matched as
            NumPy's ``==`` does: 0.0 finds -0.0 too, NaN finds nothing), bytes for the
            others (a shorter ``S`` key is padded with zero bytes, as NumPy compares);
            for an ``S`` field also a str of ASCII text, as its bytes. A list or tuple
            holds several keys, each looked up in turn.

        Returns
        -------
        numpy.ndarray or list of numpy.ndarray
            int64 record indices in table order, empty when no record matches; for a
            list or tuple of keys, a list with the indices of each key.

        Raises
        ------
        ValueError
            The index is closed, a bytes key of another length than the field, a str
            that is not ASCII.
        TypeError
            A key of a type the field cannot hold.

        Examples
        --------
        >>> a = np.array([(b"ab",), (b"cd",), (b"ab",)], dtype=[("s", "S2")])
        >>> fixrec.HashIndex(a, "s").find(["ab", b"cd", "zz"])
        [array([0, 2]), array([1]), array([], dtype=int64)]
        """
        if self._handle is None:
            raise ValueError("the index is closed")
        if isinstance(key, (list, tuple)):
            return [self._find_key(one) for one in key]
        return self._find_key(key)

    def _find_key(self, key):
        encoded = self._encode(key)
        if encoded is _NO_MATCH:
            return np.empty(0, dtype=np.int64)
        if isinstance(encoded, tuple):  # several byte forms of one value: every match
            return np.union1d(*(self._find(form) for form in encoded)).astype(np.int64)
        return self._find(encoded)

    def _find(self, encoded):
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

    def __exit__(self, *exc: Any) -> None:
        self.close()


def _field_encoder(name, dtype):
    """How find turns a key into the field's bytes; TypeError for a field whose values
    cannot be matched as NumPy's == matches them."""
    if dtype.subdtype is not None and dtype.subdtype[0] != np.dtype(np.uint8):
        raise cannot_order(name, dtype)
    if dtype.kind == "f" and dtype.subdtype is None and dtype.itemsize in (2, 4, 8):
        return _float_encoder(dtype)
    if dtype.kind in "iub" and dtype.subdtype is None:
        low, high = (0, 1) if dtype.kind == "b" else (np.iinfo(dtype).min, np.iinfo(dtype).max)

        def encode(key):
            value = operator.index(key)
            return np.array(value, dtype=dtype).tobytes() if low <= value <= high else _NO_MATCH

        return encode
    if dtype.kind == "S":

        def encode(key):
            key = _ascii_bytes(key) if isinstance(key, str) else _bytes_of(key)
            # NumPy pads shorter strings with zero bytes; a longer one equals no value.
            return key.ljust(dtype.itemsize, b"\0") if len(key) <= dtype.itemsize else _NO_MATCH

        return encode
    if dtype.kind == "V" and dtype.names is None:
        return _exact_bytes(dtype.itemsize)
    raise cannot_order(name, dtype)


def _float_encoder(dtype):
    """Keys as NumPy compares a number with the field: converted to its type, 0.0 equal
    to -0.0, NaN equal to nothing, a finite number beyond the type's range to nothing."""
    zeros = (np.array(0.0, dtype).tobytes(), np.array(-0.0, dtype).tobytes())
    exact = _exact_bytes(dtype.itemsize)

    def encode(key):
        if not isinstance(key, numbers.Real):
            return exact(key)
        try:
            wide = float(key)
        except OverflowError:
            return _NO_MATCH
        if math.isnan(wide):
            return _NO_MATCH
        with np.errstate(over="ignore"):
            value = np.array(wide, dtype=dtype)
        if value == 0:
            return zeros
        if np.isinf(value) and not math.isinf(wide):
            return _NO_MATCH
        return value.tobytes()

    return encode


_RAW_INTEGERS = {"uint": ("little", False), "int": ("little", True), "time": ("little", True),
                 "uint-be": ("big", False), "int-be": ("big", True)}
_RAW_FLOATS = {"float": "<", "float-be": ">"}


def _raw_encoder(length, name):
    exact = _exact_bytes(length)
    if name in _RAW_FLOATS and length in (2, 4, 8):
        return _float_encoder(np.dtype(f"{_RAW_FLOATS[name]}f{length}"))
    if name not in _RAW_INTEGERS:
        return exact
    byteorder, signed = _RAW_INTEGERS[name]

    def encode(key):
        if not hasattr(key, "__index__"):
            return exact(key)
        try:
            return operator.index(key).to_bytes(length, byteorder, signed=signed)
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


def _ascii_bytes(text):
    # An S field holds bytes; text stands for them only when each character is one byte.
    try:
        return text.encode("ascii")
    except UnicodeEncodeError:
        raise ValueError(f"key {text!r} is not ASCII text: an S field holds bytes; give the "
                         "key as bytes in the field's encoding") from None


def _bytes_of(key):
    if isinstance(key, np.ndarray):
        return np.asarray(key, dtype=np.uint8).tobytes()
    try:
        return memoryview(key).tobytes()
    except TypeError:
        raise TypeError(f"expected a bytes key, not {type(key).__name__}") from None
