"""What users of NumPy and pandas write, read with the meaning it has there: order=, no
keys, kind=, directions as people write them, threads=0, and HashIndex lookups of text and
of several keys."""

import numpy as np
import pytest

import fixrec
from conftest import expected_order, random_table


# order= and no keys against NumPy's own argsort of the same structured array, whose
# fields left out of order= break ties in dtype order.
@pytest.mark.parametrize("call, numpy_order", [
    (lambda t: fixrec.argsort(t), None),
    (lambda t: fixrec.argsort(t, order="s8"), "s8"),
    (lambda t: fixrec.argsort(t, order=["u2", "flag"]), ["u2", "flag"]),
    (lambda t: fixrec.argsort(t, order=["b3", "i1", "i4"], kind="stable"), ["b3", "i1", "i4"]),
    (lambda t: fixrec.argsort(t, None, order=("pad",), kind="mergesort"), ["pad"]),
], ids=["no keys", "one name", "two names", "kind stable", "kind mergesort"])
def test_order_and_no_keys_follow_numpy(table, call, numpy_order):
    expected = np.argsort(table, order=numpy_order, kind="stable")
    assert np.array_equal(call(table), expected)


def test_every_entry_takes_order_and_no_keys(table):
    expected = np.argsort(table, order=["i4", "u2"], kind="stable")
    assert np.array_equal(fixrec.sorted_copy(table, order=["i4", "u2"]), table[expected])
    assert fixrec.is_sorted(table[expected], order=["i4", "u2"])
    assert not fixrec.is_sorted(table)
    fixrec.sort(table)
    assert table.tobytes() == random_table(len(table))[np.argsort(
        random_table(len(table)), kind="stable")].tobytes()
    assert fixrec.is_sorted(table)


def test_keys_without_order_keep_ties_in_input_order(table):
    # keys= is fixrec's own: ties stay in input order, no other field decides.
    assert np.array_equal(fixrec.argsort(table, ["u2"]), np.argsort(table["u2"], kind="stable"))


def test_raw_records_without_keys_sort_on_the_whole_record():
    raw = bytearray(b"b1a2c3a1")
    fixrec.sort(raw, record_length=2)
    assert raw == b"a1a2b1c3"


# Every way of writing a direction, against the canonical word; one rule for all.
DIRECTIONS = [(d, "desc") for d in ["desc", "DESC", "Desc", "descending", "DESCENDING", "d",
                                    "D", False, np.False_, -1, np.int8(-1)]] + \
    [(d, "asc") for d in ["asc", "ASC", "ascending", "a", "A", True, np.True_, 1,
                          np.int64(1)]]


@pytest.mark.parametrize("direction, word", DIRECTIONS, ids=repr)
def test_directions_as_people_write_them(table, direction, word):
    expected = expected_order(table, [("i4", word), ("u2", "asc")])
    assert np.array_equal(fixrec.argsort(table, [("i4", direction), "u2"]), expected)
    assert np.array_equal(fixrec.argsort(table, ["i4", "u2"], ascending=[direction, True]),
                          expected)
    key = fixrec.Key(0, 4, "int", direction)
    raw = fixrec.argsort(table, [key, ("u2", "asc")])
    assert np.array_equal(raw, expected)


@pytest.mark.parametrize("keys, ascending, expected_keys", [
    (["i4", "u2"], [False, True], [("i4", "desc"), ("u2", "asc")]),
    (["i4", "u2"], (True, False), [("i4", "asc"), ("u2", "desc")]),
    (["i4", "u2"], np.array([False, False]), [("i4", "desc"), ("u2", "desc")]),
    (["s8", "i8"], False, [("s8", "desc"), ("i8", "desc")]),
    ("i1", False, [("i1", "desc")]),
    (["i1"], True, [("i1", "asc")]),
])
def test_ascending_beside_the_keys_as_pandas_takes_it(table, keys, ascending, expected_keys):
    expected = expected_order(table, expected_keys)
    assert np.array_equal(fixrec.argsort(table, keys, ascending=ascending), expected)


@pytest.mark.parametrize("call, error, message", [
    (lambda t: fixrec.argsort(t, [("i4", "down")]), ValueError, "direction 'down': a direction"),
    (lambda t: fixrec.argsort(t, [("i4", 0)]), ValueError, "direction 0"),
    (lambda t: fixrec.argsort(t, [("i4", 2)]), ValueError, "direction 2"),
    (lambda t: fixrec.argsort(t, [("i4", None)]), ValueError, "direction None"),
    (lambda t: fixrec.argsort(t, [("i4", "descend")]), ValueError, "direction 'descend'"),
    (lambda t: fixrec.argsort(t, ["i4"], ascending=[True, False]), ValueError,
     "ascending= has 2 directions for 1 keys"),
    (lambda t: fixrec.argsort(t, [("i4", "desc")], ascending=False), ValueError,
     "carries its own"),
    (lambda t: fixrec.argsort(t, [fixrec.Key(0, 4, "int")], ascending=False), ValueError,
     "carries its own"),
    (lambda t: fixrec.argsort(t, ["i4"], order=["i4"]), TypeError, "not both"),
    (lambda t: fixrec.argsort(t, ["i4"], kind="introsort"), ValueError, "kind 'introsort'"),
    (lambda t: fixrec.argsort(t, ["i4"], kind=1), ValueError, "kind 1"),
    (lambda t: fixrec.argsort(t, ["i4"], "speed", kind="stable"), ValueError,
     "kind='stable' keeps equal records in input order; tie='speed' does not"),
    (lambda t: fixrec.sort(t, ["i4"], "reverse", kind="mergesort"), ValueError,
     "tie='reverse' does not"),
    (lambda t: fixrec.sort(t, order=["nope"]), ValueError, "no field named 'nope'"),
], ids=lambda v: v if isinstance(v, str) else None)
def test_habits_that_do_not_fit_say_why(table, call, error, message):
    original = table.copy()
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(table)
    assert table.tobytes() == original.tobytes()


@pytest.mark.parametrize("kind", ["quicksort", "heapsort", "QuickSort"])
def test_unstable_kinds_take_the_fastest_tie_order(table, kind):
    keys = [("s8", "desc")]
    assert np.array_equal(fixrec.argsort(table, keys, kind=kind),
                          fixrec.argsort(table, keys, tie="speed"))
    # An explicit tie still holds: a stable order is one a quicksort may give.
    assert np.array_equal(fixrec.argsort(table, keys, "input", kind=kind),
                          expected_order(table, [("s8", "desc")]))


@pytest.mark.parametrize("entry", [fixrec.sort, fixrec.argsort, fixrec.sorted_copy])
def test_threads_zero_is_one_per_processor(table, entry):
    expected = expected_order(table, [("u2", "desc"), ("i4", "asc")])
    result = entry(table, [("u2", "desc"), "i4"], threads=0)
    if entry is fixrec.argsort:
        assert np.array_equal(result, expected)
    else:
        sorted_table = table if result is None else result
        assert sorted_table.tobytes() == random_table(len(table))[expected].tobytes()


TEXT = np.array([(b"ab", 1), (b"cd", 2), (b"ab", 3), (b"a", 4)],
                dtype=[("s", "S2"), ("n", "<i4")])


@pytest.mark.parametrize("key, expected", [
    ("ab", [0, 2]),
    ("a", [3]),  # padded with a zero byte, as NumPy compares
    ("", []),
    ("abc", []),  # longer than the field: no value equals it
    (["ab", b"cd", "zz"], [[0, 2], [1], []]),
    (("a", "cd"), [[3], [1]]),
    ([], []),
])
def test_hash_index_finds_text_and_several_keys(key, expected):
    with fixrec.HashIndex(TEXT, "s") as index:
        found = index.find(key)
        if isinstance(key, (list, tuple)):
            assert isinstance(found, list)
            assert [list(f) for f in found] == expected
            for one, indices in zip(key, found):
                assert np.array_equal(indices, np.flatnonzero(TEXT["s"] == np.bytes_(one)))
        else:
            assert list(found) == expected


def test_hash_index_several_keys_of_a_number_field():
    with fixrec.HashIndex(TEXT, "n") as index:
        assert [list(f) for f in index.find([2, 4, 9])] == [[1], [3], []]


@pytest.mark.parametrize("field, key, error, message", [
    ("s", "é", ValueError, "not ASCII text"),
    ("s", ["ab", "ü"], ValueError, "not ASCII text"),
    ("n", "1", TypeError, ""),
    ("s", 1.5, TypeError, "bytes key"),
])
def test_hash_index_refuses_text_it_cannot_hold(field, key, error, message):
    with fixrec.HashIndex(TEXT, field) as index, pytest.raises(error, match=message):
        index.find(key)
