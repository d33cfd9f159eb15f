"""fixrec.join against a plain model: NumPy's equality and order of each key's values, each
side's records taken in input order, the pairs of a key written left-major."""

import numpy as np
import pytest

import fixrec
from fixrec._fixrec import SORT_BAD_FIELD
from test_key_types import FIELD_TYPES, numpy_ranks, table_of

HOWS = ["inner", "left", "right", "outer"]


def model_join(left_columns, right_columns, directions, how):
    """The index pairs of the join, from the key columns of each side (one array per key)
    and each key's direction: keys ranked together in NumPy's order, every distinct key in
    order, its left records by its right ones, or alone where `how` keeps them."""
    n_left = len(left_columns[0])
    ranked = []
    for left_column, right_column, direction in zip(left_columns, right_columns, directions):
        ranks = numpy_ranks(np.concatenate([left_column, right_column]))
        ranked.append(-ranks if direction == "desc" else ranks)
    keys = list(zip(*ranked))
    left_keys, right_keys = keys[:n_left], keys[n_left:]
    pairs = []
    for key in sorted(set(keys)):
        lefts = [i for i, k in enumerate(left_keys) if k == key]
        rights = [j for j, k in enumerate(right_keys) if k == key]
        if lefts and rights:
            pairs += [(i, j) for i in lefts for j in rights]
        elif lefts and how in ("left", "outer"):
            pairs += [(i, -1) for i in lefts]
        elif rights and how in ("right", "outer"):
            pairs += [(-1, j) for j in rights]
    return pairs


def pairs_of(result):
    left_index, right_index = result
    assert left_index.dtype == np.int64 and right_index.dtype == np.int64
    return list(zip(left_index.tolist(), right_index.tolist()))


def moved_fields(a):
    """The records of a with their fields x and g in another order and no padding, so that
    the two sides of a join differ in layout."""
    moved = np.zeros(len(a), [("x", a.dtype["x"]), ("g", "<i2")])
    moved["x"], moved["g"] = a["x"], a["g"]
    return moved


@pytest.mark.parametrize("how", HOWS)
@pytest.mark.parametrize("dtype,values", FIELD_TYPES, ids=[str(d) for d, _ in FIELD_TYPES])
def test_every_key_type_joins_as_numpy_compares(dtype, values, how):
    # A few of the values on each side, so that keys repeat on both, and some keys are on
    # one side only (the right side draws from a part of the values).
    left = table_of(dtype, values, 60, seed=3)
    right = moved_fields(table_of(dtype, values[: max(2, len(values) // 2)], 40, seed=4))
    for direction in ("asc", "desc"):
        expected = model_join([left["x"]], [right["x"]], [direction], how)
        assert pairs_of(fixrec.join(left, right, [("x", direction)], how)) == expected


@pytest.mark.parametrize("how", HOWS)
@pytest.mark.parametrize("sizes", [(0, 0), (0, 7), (7, 0), (1, 1), (200, 150)])
def test_several_keys_of_other_names_and_directions(sizes, how):
    # Two keys in opposite directions, named differently on the two sides, at other
    # offsets; few values so that many keys pair several records with several.
    rng = np.random.default_rng(sum(sizes))
    left = np.zeros(sizes[0], [("name", "S2"), ("n", "<i8")])
    right = np.zeros(sizes[1], [("amount", "<f8"), ("id", "<i8"), ("code", "S2")])
    left["name"] = rng.choice([b"a", b"b", b"c\x80"], sizes[0])
    left["n"] = rng.integers(-2, 3, sizes[0])
    right["code"] = rng.choice([b"a", b"b", b"d"], sizes[1])
    right["id"] = rng.integers(-3, 2, sizes[1])
    expected = model_join([left["n"], left["name"]], [right["id"], right["code"]],
                          ["desc", "asc"], how)
    result = fixrec.join(left, right, how=how, left_keys=[("n", "desc"), "name"],
                         right_keys=[("id", "desc"), "code"])
    assert pairs_of(result) == expected
    for threads in (4, None):
        again = fixrec.join(left, right, how=how, left_keys=["n", "name"],
                            right_keys=["id", "code"], ascending=[False, True], threads=threads)
        assert pairs_of(again) == expected


def test_many_records_on_threads_match_the_model():
    rng = np.random.default_rng(9)
    left = np.zeros(20000, [("k", "S6"), ("v", "<i4")])
    right = np.zeros(15000, [("v", "<u2"), ("k", "S6")])
    left["k"] = [b"%05d" % v for v in rng.integers(0, 9000, len(left))]
    right["k"] = [b"%05d" % v for v in rng.integers(4000, 14000, len(right))]
    expected = model_join([left["k"]], [right["k"]], ["asc"], "outer")
    assert pairs_of(fixrec.join(left, right, "k", "outer", threads=4)) == expected


def test_strided_and_read_only_sides():
    base = np.zeros(40, [("k", "<i4"), ("w", "<f4")])
    base["k"] = np.arange(40) % 5
    left = base[::2]
    right = base[1::3].copy()
    right.flags.writeable = False
    expected = model_join([left["k"]], [right["k"]], ["asc"], "inner")
    assert pairs_of(fixrec.join(left, right, "k")) == expected


@pytest.mark.parametrize("how", HOWS)
def test_joined_records_take_each_side_zero_where_missing(how):
    left = np.array([(2, b"bo", 1.5), (1, b"al", 2.5), (2, b"cy", 3.5)],
                    [("id", "<i4"), ("name", "S2"), ("w", "<f8")])
    right = np.array([(30, 2, 7), (20, 3, 8), (10, 2, 9)],
                     [("amount", "<i8"), ("id", "<i4"), ("w", "<u1")])
    left_index, right_index = fixrec.join(left, right, "id", how)
    joined = fixrec.join(left, right, "id", how, return_indices=False)
    assert joined.dtype.names == ("id", "name", "w_x", "amount", "w_y")
    rows = []
    for i, j in zip(left_index, right_index):
        l_row = left[i].tolist() if i >= 0 else (0, b"", 0.0)
        r_row = right[j].tolist() if j >= 0 else (0, 0, 0)
        key = l_row[0] if i >= 0 else r_row[1]
        rows.append((key, l_row[1], l_row[2], r_row[0], r_row[2]))
    assert joined.tolist() == rows
    renamed = fixrec.join(left, right, left_keys="id", right_keys="id", how=how,
                          return_indices=False, suffixes=("_l", "_r"))
    # Keys given per side are fields of each side: both are kept.
    assert renamed.dtype.names == ("id_l", "name", "w_l", "amount", "id_r", "w_r")


@pytest.mark.parametrize("sizes", [(0, 3), (4, 0), (0, 0), (5, 4)])
def test_joined_records_of_empty_sides_and_fields_of_every_shape(sizes):
    # Subarray, unicode and bytes fields beside the key; each output field is the field of
    # the side's record, or that field's zero bytes where the side has none.
    left = np.zeros(sizes[0], [("k", "<i2"), ("b", "u1", (3,)), ("u", "<U2")])
    right = np.zeros(sizes[1], [("s", "S3"), ("k", "<i2")])
    left["k"] = np.arange(sizes[0]) % 3
    left["b"] = np.arange(3 * sizes[0]).reshape(-1, 3) + 1
    left["u"] = [chr(0x3042 + i) for i in range(sizes[0])]
    right["k"] = np.arange(sizes[1]) % 4
    right["s"] = [b"s%d" % i for i in range(sizes[1])]
    left_index, right_index = fixrec.join(left, right, "k", "outer")
    joined = fixrec.join(left, right, "k", "outer", return_indices=False)
    assert joined.dtype.names == ("k", "b", "u", "s") and len(joined) == len(left_index)
    for row, i, j in zip(joined, left_index, right_index):
        assert row["k"] == (left["k"][i] if i >= 0 else right["k"][j])
        assert row["b"].tolist() == (left["b"][i].tolist() if i >= 0 else [0, 0, 0])
        assert row["u"] == (left["u"][i] if i >= 0 else "")
        assert row["s"] == (right["s"][j] if j >= 0 else b"")


def test_a_bad_field_names_its_side_record_and_key():
    # A packed decimal key whose third right record holds no packed number.
    left = np.zeros(2, [("p", "V2")])
    right = np.zeros(4, [("p", "V2")])
    left["p"] = [b"\x01\x0c", b"\x02\x0c"]
    right["p"] = [b"\x01\x0c", b"\x03\x0c", b"\x0a\x0c", b"\x02\x0c"]
    key = fixrec.Key(0, 2, "packed")
    with pytest.raises(fixrec.SortError) as raised:
        fixrec.join(left, right, [key])
    assert raised.value.code == SORT_BAD_FIELD
    assert "record 2 (counted from 0)" in str(raised.value)
    assert str(raised.value).startswith("record 2") and "right key 1" in str(raised.value)
    assert pairs_of(fixrec.join(left, right[:2], [key], "outer")) == [(0, 0), (1, -1), (-1, 1)]


REFUSED = [  # (call's arguments, exception, words of its message)
    (dict(keys="id", how="cross"), ValueError, "how 'cross'"),
    (dict(), TypeError, "needs its keys"),
    (dict(keys="id", left_keys="id"), TypeError, "not both"),
    (dict(left_keys="id"), TypeError, "needs its keys"),
    (dict(keys=[]), TypeError, "at least one key"),
    (dict(left_keys=["id", "s"], right_keys=["id"]), TypeError, "2 keys"),
    (dict(left_keys="id", right_keys="big"), TypeError, "'big' (<i8"),
    (dict(left_keys=[("id", "desc")], right_keys=["id"]), TypeError, "descending"),
    (dict(left_keys="s", right_keys="t"), TypeError, "differ in type, size"),
    (dict(keys="nope"), ValueError, "no field named 'nope'"),
    (dict(keys="id", threads=-1), ValueError, "threads -1"),
    (dict(keys="id", return_indices=False, suffixes=("_a",)), TypeError, "pair of strings"),
]


@pytest.mark.parametrize("arguments,error,words", REFUSED)
def test_refusals_say_why(arguments, error, words):
    left = np.zeros(3, [("id", "<i4"), ("s", "S2")])
    right = np.zeros(2, [("id", "<i4"), ("big", "<i8"), ("t", "S3")])
    with pytest.raises(error) as raised:
        fixrec.join(left, right, **arguments)
    assert words in str(raised.value)


def test_raw_buffers_and_unorderable_fields_are_refused():
    with pytest.raises(TypeError, match="structured"):
        fixrec.join(bytearray(8), np.zeros(1, [("k", "<i4")]), "k")
    with pytest.raises(TypeError, match="cannot order"):
        fixrec.join(np.zeros(1, [("k", "c8")]), np.zeros(1, [("k", "c8")]), "k")
