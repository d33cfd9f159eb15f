"""sort, argsort and is_sorted against NumPy's stable orders."""

import threading

import numpy as np
import pytest

import fixrec
from conftest import MIXED, expected_order, random_table, rank

KEY_LISTS = [
    [("i4", "asc")],
    [("s8", "desc"), ("u2", "asc")],
    [("i8", "desc"), ("b3", "asc"), ("i1", "desc")],
    [("flag", "asc"), ("i1", "asc"), ("s8", "asc"), ("u2", "desc"), ("i4", "desc")],
]


@pytest.mark.parametrize("tie", ["input", "reverse"])
@pytest.mark.parametrize("keys", KEY_LISTS, ids=lambda k: "-".join(f for f, _ in k))
def test_sort_and_argsort_give_numpys_stable_order(table, keys, tie):
    expected = expected_order(table, keys, tie)
    assert np.array_equal(fixrec.argsort(table, keys, tie=tie), expected)
    fixrec.sort(table, keys, tie=tie)  # pairs, with a plain name for ascending
    assert table.tobytes() == random_table(len(table))[expected].tobytes()
    assert fixrec.is_sorted(table, [f if d == "asc" else (f, d) for f, d in keys])


@pytest.mark.parametrize("field", ["i4", "s8", "u2", "i8", "i1", "flag"])
def test_one_field_gives_numpys_stable_argsort(table, field):
    assert np.array_equal(fixrec.argsort(table, [field]),
                          np.argsort(table[field], kind="stable"))


def test_speed_tie_order_sorts_the_same_records(table):
    keys = [("s8", "desc"), "u2"]
    order = fixrec.argsort(table, keys, tie="speed")
    assert np.array_equal(np.sort(order), np.arange(len(table)))
    assert fixrec.is_sorted(table[order], keys)
    original = table.copy()
    fixrec.sort(table, keys, tie="speed")
    assert fixrec.is_sorted(table, keys)
    assert sorted(r.tobytes() for r in table) == sorted(r.tobytes() for r in original)


def test_is_sorted_finds_one_pair_out_of_order(table):
    fixrec.sort(table, ["i4"])
    assert fixrec.is_sorted(table, ["i4"])
    assert not fixrec.is_sorted(table, [("i4", "desc")])
    table[[0, -1]] = table[[-1, 0]]
    assert not fixrec.is_sorted(table, ["i4"])


def test_argsort_reads_a_read_only_array(table):
    table.flags.writeable = False
    assert np.array_equal(fixrec.argsort(table, ["u2"]), np.argsort(table["u2"], kind="stable"))


def test_empty_array_is_sorted_but_keys_are_still_checked():
    empty = np.zeros(0, MIXED)
    fixrec.sort(empty, ["i4"])
    assert fixrec.argsort(empty, ["i4"]).shape == (0,)
    assert fixrec.is_sorted(empty, ["i4"])
    with pytest.raises(fixrec.SortError):
        fixrec.sort(empty, [fixrec.Key(MIXED.itemsize, 1, "char")])


# Raw records: a 4-byte big-endian-looking char key and a 2-byte signed key, descending.
RAW_KEYS = [fixrec.Key(0, 4, "char"), fixrec.Key(4, 2, "int", "desc")]


def raw_records(n=500, length=7, seed=3):
    rng = np.random.default_rng(seed)
    records = rng.integers(0, 4, (n, length), dtype=np.uint8)
    records[:, 5] = rng.choice([0, 0x80, 0xFF], n)  # signs of the 2-byte key
    return records


def expected_raw(records):
    key1 = rank(records[:, 0:4])
    key2 = records[:, 4:6].copy().view("<i2").ravel()
    return records[np.lexsort([-key2.astype(np.int64), key1])]


@pytest.mark.parametrize("wrap", ["bytearray", "memoryview", "uint8", "memmap"])
def test_raw_buffers_sort_in_place(tmp_path, wrap):
    records = raw_records()
    expected = expected_raw(records).tobytes()
    if wrap == "bytearray":
        buffer = bytearray(records.tobytes())
    elif wrap == "memoryview":
        buffer = memoryview(bytearray(records.tobytes()))
    elif wrap == "uint8":
        buffer = records.copy()
    else:
        path = tmp_path / "records.bin"
        path.write_bytes(records.tobytes())
        buffer = np.memmap(path, dtype=np.uint8, mode="r+")
    assert not fixrec.is_sorted(buffer, RAW_KEYS, record_length=7)
    fixrec.sort(buffer, RAW_KEYS, record_length=7)
    if wrap == "memmap":
        buffer.flush()
        del buffer
        assert path.read_bytes() == expected
    else:
        assert bytes(memoryview(buffer).cast("B")) == expected


def test_key_text_parses_as_the_file_program_reads_it():
    assert fixrec.Key.parse("4,2,int,desc") == fixrec.Key(4, 2, "int", "desc")
    assert fixrec.Key.parse("0,10,char") == fixrec.Key(0, 10, "char", "asc")
    for bad in ["0,10", "a,1,char", "0,1,float", "0,1,char,down", "0,1,char,asc,x"]:
        with pytest.raises(ValueError):
            fixrec.Key.parse(bad)


VIEWS = [  # (name, view of the table that argsort and is_sorted read as NumPy does)
    ("every other record", lambda t: t[::2]),
    ("reversed", lambda t: t[::-1]),
    ("field subset", lambda t: t[["u2", "s8", "i4"]]),
    ("field subset of every third", lambda t: t[["s8", "u2"]][1::3]),
]


@pytest.mark.parametrize("make_view", [v for _, v in VIEWS], ids=[n for n, _ in VIEWS])
def test_strided_views_are_read(table, make_view):
    view = make_view(table)
    keys = [("s8", "desc"), ("u2", "asc")]
    assert np.array_equal(fixrec.argsort(view, keys), expected_order(view, keys))
    assert not fixrec.is_sorted(view, keys)
    copy = fixrec.sorted_copy(view, keys)
    assert copy.dtype == view.dtype
    names = [n for n in view.dtype.names if view.dtype[n].shape == ()]
    assert copy[names].tolist() == view[expected_order(view, keys)][names].tolist()
    assert fixrec.is_sorted(copy, keys)
    with pytest.raises(ValueError, match="C-contiguous"):
        fixrec.sort(table[::2], keys)


def test_sorted_copy_leaves_the_records_untouched():
    records = raw_records()
    buffer = bytes(records.tobytes())  # read-only
    copy = fixrec.sorted_copy(buffer, RAW_KEYS, record_length=7)
    assert copy.shape == (len(records), 7) and copy.tobytes() == expected_raw(records).tobytes()
    assert buffer == records.tobytes()


def shuffled_records(n, seed):
    rng = np.random.default_rng(seed)
    a = np.zeros(n, [("k", "<u4"), ("s", "S8"), ("serial", "<i8")])
    a["k"] = rng.integers(0, 1000, n)
    a["s"] = [b"%d" % v for v in rng.integers(0, 100, n)]
    a["serial"] = rng.permutation(n)
    return a


THREAD_KEYS = [["k"], [("k", "desc")], ["s", "serial"], [("serial", "desc")]]


def run_in_threads(calls):
    results, threads = [None] * len(calls), []
    for number, call in enumerate(calls):
        def run(number=number, call=call):
            results[number] = call()
        threads.append(threading.Thread(target=run))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def test_threads_sorting_one_array_take_turns():
    a = shuffled_records(100_000, seed=4)
    before = a.copy()
    run_in_threads([lambda k=k: fixrec.sort(a, k) for k in THREAD_KEYS])
    # Every record still there once, and the array in the order of one of the sorts.
    assert np.array_equal(np.sort(a, order="serial"), np.sort(before, order="serial"))
    assert any(fixrec.is_sorted(a, k) for k in THREAD_KEYS)


def test_threads_sorting_different_arrays_each_get_their_sort():
    arrays = [shuffled_records(50_000, seed=s) for s in range(4)]
    before = [a.copy() for a in arrays]
    run_in_threads([lambda a=a, k=k: fixrec.sort(a, k) for a, k in zip(arrays, THREAD_KEYS)])
    for a, k, original in zip(arrays, THREAD_KEYS, before):
        assert fixrec.is_sorted(a, k)
        assert np.array_equal(np.sort(a, order="serial"), np.sort(original, order="serial"))


@pytest.mark.parametrize("tie", ["input", "reverse", "speed"])
def test_every_thread_count_gives_the_one_thread_result(tie):
    big = random_table(70001, seed=5, distinct=50)  # enough records for several threads
    keys = [("s8", "desc"), "i4"]
    expected = fixrec.argsort(big, keys, tie=tie)
    one = big.copy()
    fixrec.sort(one, keys, tie=tie)
    for threads in (2, 3, None):
        assert np.array_equal(fixrec.argsort(big, keys, tie=tie, threads=threads), expected)
        table = big.copy()
        fixrec.sort(table, keys, tie=tie, threads=threads)
        assert table.tobytes() == one.tobytes()


@pytest.mark.parametrize("threads, error", [(-1, ValueError),
                                            (257, ValueError), (1.5, TypeError),
                                            (True, TypeError), ("2", TypeError)])
def test_a_bad_thread_count_is_refused_and_changes_nothing(table, threads, error):
    original = table.copy()
    with pytest.raises(error):
        fixrec.sort(table, ["i4"], threads=threads)
    with pytest.raises(error):
        fixrec.argsort(table, ["i4"], threads=threads)
    assert table.tobytes() == original.tobytes()
