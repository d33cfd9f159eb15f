"""HashIndex.find against a scan of the records."""

import gc

import numpy as np
import pytest

import fixrec
from conftest import random_table


@pytest.mark.parametrize("field,keys", [
    ("i4", [-4, -1, 0, 3, 7, 2**40]),
    ("s8", [b"k1\x80", b"k3\x80", b"k9\x80", b"k1", b"k1\x80\0\0\0\0\0\0"]),
    ("u2", [0, 20000, 1, -1]),
    ("i8", [-(4 << 40), 0, 3 << 40]),
    ("b3", [bytes([0, 200, 200]), bytes([200, 200, 200])]),
])
def test_find_gives_every_match_in_table_order(table, field, keys):
    strided = random_table(2 * len(table))  # a view of every other record reads the same
    strided[::2] = table
    with fixrec.HashIndex(table, field) as index, \
            fixrec.HashIndex(strided[::2], field) as strided_index:
        for key in keys:
            if isinstance(key, bytes) and table[field].ndim > 1:
                expected = np.flatnonzero((table[field] == np.frombuffer(key, np.uint8)).all(1))
            elif isinstance(key, bytes) and len(key) > 8:
                expected = np.empty(0, np.int64)  # longer than the field: no value equals it
            else:
                expected = np.flatnonzero(table[field] == key)
            assert np.array_equal(index.find(key), expected), key
            assert np.array_equal(strided_index.find(key), expected), key


def test_index_outlives_the_array():
    table = random_table(200)
    expected = np.flatnonzero(table["i4"] == 1)
    index = fixrec.HashIndex(table, "i4")
    del table
    gc.collect()
    random_table(200, seed=9)  # reuse of freed memory would show
    assert np.array_equal(index.find(1), expected)
    index.close()
    with pytest.raises(ValueError, match="closed"):
        index.find(1)


def change_one_record(table):
    table["i4"][np.flatnonzero(table["i4"] == 1)[0]] = 2


def sort_in_place(table):
    fixrec.sort(table, [("i4", "desc")])


def resize(table):
    table.resize(5000, refcheck=False)


@pytest.mark.parametrize("change", [change_one_record, sort_in_place, resize])
def test_index_answers_as_the_field_was_when_built(change):
    table = random_table(300)
    built = {key: np.flatnonzero(table["i4"] == key) for key in range(-4, 4)}
    with fixrec.HashIndex(table, "i4") as index:
        change(table)
        for key, expected in built.items():
            assert np.array_equal(index.find(key), expected), key


def test_raw_records_in_a_bytearray_that_grows():
    records = bytearray(b"aa\x01\x00bb\xff\xffaa\x01\x00cc\x01\x00")
    with fixrec.HashIndex(records, fixrec.Key(2, 2, "int"), record_length=4) as index:
        assert list(index.find(1)) == [0, 2, 3]
        assert list(index.find(-1)) == [1]
        assert list(index.find(b"\xff\xff")) == [1]
        assert list(index.find(1 << 20)) == []
        records.extend(b"dd\x01\x00")  # the index holds no view of the buffer
        assert list(index.find(1)) == [0, 2, 3]
        with pytest.raises(ValueError, match="key of 3 bytes"):
            index.find(b"abc")


def test_empty_table_and_wrong_keys():
    empty = np.zeros(0, [("k", "S4")])
    assert fixrec.HashIndex(empty, "k").find(b"x").shape == (0,)
    with pytest.raises(fixrec.SearchError,
                       match=r"field \(4,1,char\): bytes 4 to 4 run past the end of the "
                             "4-byte record") as raised:
        fixrec.HashIndex(empty.view(np.uint8), fixrec.Key(4, 1, "char"), record_length=4)
    assert raised.value.text == "キーの位置がレコードの長さよりはみ出ている！"
    with pytest.raises(TypeError, match="bytes key"):
        fixrec.HashIndex(random_table(3), "s8").find(1.5)


HARD_FLOATS = [0.0, -0.0, np.nan, -np.nan, np.inf, -np.inf, 5e-324, -5e-324, 1e-40, 0.1, 3.0,
               65504.0, 1e300]
FLOAT_KEYS = [0.0, -0.0, np.nan, -np.nan, np.inf, -np.inf, 5e-324, 1e-40, 0.1, 3, np.float32(0.1),
              65504.0, 1e300, 10**400, True]


@pytest.mark.parametrize("dtype", ["<f2", ">f2", "<f4", ">f4", "<f8", ">f8"])
def test_float_fields_match_as_numpys_equality(dtype):
    a = np.zeros(2 * len(HARD_FLOATS), [("pad", "u1"), ("x", dtype)])
    with np.errstate(over="ignore", under="ignore"):
        a["x"] = HARD_FLOATS * 2
    with fixrec.HashIndex(a, "x") as index:
        for key in FLOAT_KEYS:
            with np.errstate(over="ignore"):
                expected = np.flatnonzero(a["x"] == key)
            assert np.array_equal(index.find(key), expected), key


def test_raw_float_and_big_endian_keys():
    values = np.array([0.0, -0.0, np.nan, 2.5], ">f4")
    ids = np.array([1, -1, 256, 1], ">i2")
    records = bytearray(np.rec.fromarrays([values, ids], names="v,i").tobytes())
    with fixrec.HashIndex(records, fixrec.Key(0, 4, "float-be"), record_length=6) as index:
        assert list(index.find(0.0)) == [0, 1]
        assert list(index.find(np.nan)) == []
        assert list(index.find(2.5)) == [3]
    with fixrec.HashIndex(records, fixrec.Key(4, 2, "int-be"), record_length=6) as index:
        assert list(index.find(1)) == [0, 3]
        assert list(index.find(-1)) == [1]
        assert list(index.find(1 << 20)) == []
