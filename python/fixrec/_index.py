"""A hash index over one field of the records."""

import math
import numbers
import operator

import numpy as np

from . import _fixrec
from ._errors import raise_for_search
from ._keys import Key, cannot_order, field_of
from ._records import records_of

_NO_MATCH = None  # a key no record can hold (too long, or outside the field's range)


class HashIndex:
    """An index over one field of the records of a: find(key) returns the indices of every
    record whose field equals key, in table order.

    field is a field name of a structured array, or, with record_length, a fixrec.Key
    whose type says how find reads its keys: integers for "uint", "int", "uint-be",
    "int-be" and "time", numbers for "float" and "float-be", bytes for every type. Numbers
    match as NumPy's == does: 0.0 finds -0.0 as well, NaN finds nothing. The index keeps
    a alive and reflects the field as it was when built: build a new index after changing
    the records. It refuses to work if a was resized. close() (or leaving a with block)
    releases it."""

    def __init__(self, a, field, *, record_length=None):
        records = records_of(a, record_length)
        if isinstance(field, Key):
            position, length, _, _ = field.to_tuple()  # refuses an unknown type
            self._encode = _raw_encoder(length, field.type)
        else:
            position, field_dtype = field_of(records.dtype, field)
            length = field_dtype.itemsize
            self._encode = _field_encoder(field, field_dtype)
        self._owner = a
        self._bounds = _bounds(a)
        self._count = records.view.size // records.record_length
        self._handle = None
        self._closed = False
        code, handle = _fixrec.build_search_index(
            records.view, records.record_length, position, length)
        if self._count == 0 and code == -8:  # no records: nothing to index, nothing found
            self._check_empty(records.record_length, position, length)
            return
        raise_for_search(code)
        self._handle = handle

    @staticmethod
    def _check_empty(record_length, position, length):
        # The library's argument checks for a table that holds one record.
        code, handle = _fixrec.build_search_index(
            np.zeros(record_length, dtype=np.uint8), record_length, position, length)
        raise_for_search(code)
        handle.close()

    def find(self, key):
        """The indices (int64) of every record whose field equals key, in table order."""
        if self._closed:
            raise ValueError("the index is closed")
        if _bounds(self._owner) != self._bounds:
            raise ValueError("the records were resized after the index was built; "
                             "build a new index")
        encoded = self._encode(key)
        if encoded is _NO_MATCH or self._handle is None:
            return np.empty(0, dtype=np.int64)
        if isinstance(encoded, tuple):  # several byte forms of one value: every match
            return np.union1d(*(self._find(form) for form in encoded)).astype(np.int64)
        return self._find(encoded)

    def _find(self, encoded):
        code, indices = self._handle.find(encoded)
        raise_for_search(code)
        return indices

    def close(self):
        """Releases the index and the reference to the records; find then refuses."""
        if self._handle is not None:
            self._handle.close()
        self._handle = None
        self._owner = None
        self._closed = True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def _bounds(a):
    # A NumPy array can move its data when resized; other buffers cannot be resized
    # while the index holds a view of them.
    if isinstance(a, np.ndarray):
        return a.__array_interface__["data"][0], a.nbytes
    return None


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
            key = _bytes_of(key)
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


def _bytes_of(key):
    if isinstance(key, (list, np.ndarray)):
        return np.asarray(key, dtype=np.uint8).tobytes()
    try:
        return memoryview(key).tobytes()
    except TypeError:
        raise TypeError(f"expected a bytes key, not {type(key).__name__}") from None
