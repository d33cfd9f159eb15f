"""A hash index over one field of the records."""

import operator

import numpy as np

from . import _fixrec
from ._errors import raise_for_search
from ._keys import Key, field_key_type, field_of
from ._records import records_of

_NO_MATCH = None  # a key no record can hold (too long, or outside the field's range)


class HashIndex:
    """An index over one field of the records of a: find(key) returns the indices of every
    record whose field equals key, in table order.

    field is a field name of a structured array, or, with record_length, a fixrec.Key
    whose type ("char", "uint", "int") says how find reads integer keys. The index keeps
    a alive and reflects the field as it was when built: build a new index after changing
    the records. It refuses to work if a was resized. close() (or leaving a with block)
    releases it."""

    def __init__(self, a, field, *, record_length=None):
        records = records_of(a, record_length)
        if isinstance(field, Key):
            position, length, key_type, _ = field.to_tuple()
            self._encode = _raw_encoder(length, key_type)
        else:
            position, field_dtype = field_of(records.dtype, field)
            length = field_dtype.itemsize
            field_key_type(field, field_dtype)  # refuses what cannot be matched as NumPy does
            self._encode = _field_encoder(field_dtype)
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
    if key_type == 2:
        return exact

    def encode(key):
        if not hasattr(key, "__index__"):
            return exact(key)
        try:
            return operator.index(key).to_bytes(length, "little", signed=key_type == 1)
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
