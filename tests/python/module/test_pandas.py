"""fixrec.pandas.sort_values against pandas' own stable sort_values, on every column kind
it takes, and the refusals of the kinds it does not."""

import subprocess
import sys

import numpy as np
import pytest

pd = pytest.importorskip("pandas")
import fixrec.pandas  # noqa: E402  (after pandas is known to be there)


def frame(n=400, seed=3):
    """Columns of every kind with few distinct values, missing ones among them, and an
    index of labels out of order, so that ties, missing values and the index all show."""
    rng = np.random.default_rng(seed)
    pick = rng.integers(0, 4, n)
    floats = np.array([-0.0, 0.0, 1.5, np.nan])[pick]
    times = pd.to_datetime(["2020-01-01", "1969-12-31 23:59", "2038-01-19", None])[
        rng.integers(0, 4, n)]
    return pd.DataFrame({
        "i": rng.integers(-3, 3, n),
        "u": rng.integers(0, 3, n).astype(np.uint16),
        "f": floats,
        "f32": floats.astype(np.float32),
        "b": rng.integers(0, 2, n).astype(bool),
        "t": times,
        "tz": times.tz_localize("UTC").tz_convert("Asia/Tokyo"),
        "td": pd.to_timedelta(rng.integers(-2, 2, n), unit="s"),
        "I": pd.array(np.where(pick == 3, None, rng.integers(-2, 2, n)), dtype="Int64"),
        "B": pd.array(np.where(pick == 2, None, pick == 1), dtype="boolean"),
        "s": np.array(["b", "ab", "", None], dtype=object)[rng.integers(0, 4, n)],
        "S": pd.array(np.array(["é", "e", None, "z"], dtype=object)[pick], dtype="string"),
        "y": np.array([b"b", b"ab", b"\x80", b""], dtype=object)[rng.integers(0, 4, n)],
        # Longer values a new object in every row (a copy by slicing), so that equal values
        # held by many objects must share a rank; one-character ones shared as Python
        # shares them; NaN and None both missing; code points past 0xFFFF; a prefix
        # before its extension.
        "n": np.array([None if v == 0 else np.nan if v == 1 else
                       (["é", "ßa", "😀", "", "e", "ée", "ab", "a", "Z😀"][v - 2] + "!")[:-1]
                       for v in rng.integers(0, 11, n)], dtype=object),
        # bytes with a NUL inside (not at the end), high bytes, and missing values.
        "Y": np.array([b"a\0b", b"a", b"\xff", b"", None, b"a\0"[:1] + b"\x01"],
                      dtype=object)[rng.integers(0, 6, n)],
        "A": pd.array(np.array(["ä", pd.NA, "a", "", "aa"], dtype=object)[
            rng.integers(0, 5, n)], dtype="string"),
        "e": np.full(n, None, dtype=object),  # nothing but missing values
        # Every row its own object, none missing, values repeated.
        "w": np.array([f"w{v}" for v in rng.integers(0, 5, n)], dtype=object),
    }, index=[f"r{v}" for v in rng.permutation(n)])


@pytest.mark.parametrize("by, ascending, options", [
    ("i", True, {}),
    (["i", "u"], [False, True], {}),
    (["f", "i"], [False, True], {}),  # NaN last also when descending
    (["f32", "b"], True, {"na_position": "first"}),
    (["b", "t", "i"], [True, False, True], {}),
    (["tz", "u"], False, {}),
    (["td", "f"], [True, False], {"na_position": "first"}),
    (["I", "B", "i"], [False, True, False], {}),
    (["s", "i"], [True, False], {}),
    (["S", "u"], False, {}),
    (["y", "i"], [False, True], {"ignore_index": True}),
    (["u", "s", "f", "t"], (True, False, True, False), {}),
    ("n", False, {}),  # one text key: missing values last also when descending
    (["n", "i"], True, {"na_position": "first"}),
    (["u", "n", "i"], [True, False, True], {}),
    (["Y", "i"], [False, True], {"na_position": "first"}),
    (["A", "n"], [True, False], {}),
    (["e", "i"], False, {}),
    (["w", "i"], [False, True], {}),
])
def test_sort_values_gives_pandas_stable_result(by, ascending, options):
    df = frame()
    expected = df.sort_values(by, ascending=ascending, kind="stable", **options)
    pd.testing.assert_frame_equal(fixrec.pandas.sort_values(df, by, ascending, **options),
                                  expected)
    pd.testing.assert_frame_equal(df.fixrec.sort_values(by, ascending, **options), expected)
    pd.testing.assert_frame_equal(df, frame())  # the input is left as it was


def test_threads_and_directions_as_fixrec_takes_them():
    df = frame(3000, seed=4)
    expected = df.sort_values(["i", "f"], ascending=[False, True], kind="stable")
    pd.testing.assert_frame_equal(
        fixrec.pandas.sort_values(df, ["i", "f"], ["desc", 1], threads=0), expected)


def test_empty_frame_and_frame_without_missing_values():
    empty = frame().iloc[:0]
    pd.testing.assert_frame_equal(fixrec.pandas.sort_values(empty, ["i", "s"]),
                                  empty.sort_values(["i", "s"], kind="stable"))
    df = pd.DataFrame({"a": [3, 1, 2]})
    assert fixrec.pandas.sort_values(df, "a").index.tolist() == [1, 2, 0]


@pytest.mark.parametrize("df, by, options, error, message", [
    (pd.DataFrame({"c": pd.Categorical(["b", "a"])}), "c", {}, TypeError,
     "column 'c' has dtype category"),
    (pd.DataFrame({"z": [1 + 2j, 3j]}), "z", {}, TypeError, "column 'z' has dtype complex128"),
    (pd.DataFrame({"o": [1, "a"]}), "o", {}, TypeError, "holding mixed-integer values"),
    (pd.DataFrame({"p": pd.period_range("2020", periods=2)}), "p", {}, TypeError,
     "column 'p' has dtype period"),
    (pd.DataFrame({"s": ["a\0", "a"]}), "s", {}, TypeError, "ends in a NUL"),
    (pd.DataFrame({"y": [b"x\0y", b"a", b"a\0"]}), "y", {}, TypeError, "ends in a NUL"),
    (pd.DataFrame({"m": ["a", b"a", "b"]}), "m", {}, TypeError, "holding mixed values"),
    (pd.DataFrame({"m": [b"a", None, 1]}), "m", {}, TypeError, "holding mixed-integer values"),
    (pd.DataFrame({"a": [1]}), "nope", {}, KeyError, "nope"),
    (pd.DataFrame({"a": [1]}), ["a"], {"ascending": [True, False]}, ValueError,
     r"Length of ascending \(2\) != length of by \(1\)"),
    (pd.DataFrame({"a": [1]}), "a", {"na_position": "middle"}, ValueError, "na_position"),
    (pd.DataFrame([[1, 2]], columns=["a", "a"]), "a", {}, ValueError, "not unique"),
    (pd.DataFrame({"a": [1]}), "a", {"ascending": "up"}, ValueError, "direction 'up'"),
])
def test_columns_it_cannot_order_are_named(df, by, options, error, message):
    with pytest.raises(error, match=message):
        fixrec.pandas.sort_values(df, by, **options)


def test_import_fixrec_alone_leaves_pandas_unloaded():
    code = ("import sys, fixrec; loaded = 'pandas' in sys.modules; fixrec.pandas; "
            "print(loaded, 'pandas' in sys.modules)")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         check=True).stdout
    assert out.split() == ["False", "True"]


def test_distinct_objects_are_numbered_by_identity_at_any_stride():
    from fixrec._fixrec import distinct_objects
    a, b = "xyz", "".join(["x", "y", "z"])
    assert a == b and a is not b  # equal values, two objects: two numbers
    backing = np.array([a, None, b, 7, a, None, b, 7.0, a, b"xyz"] * 3, dtype=object)
    objects = backing[::-3]
    numbers, firsts = distinct_objects(objects)
    seen = {}
    expected = [seen.setdefault(id(o), len(seen)) for o in objects]
    assert numbers.tolist() == expected
    assert firsts.tolist() == [expected.index(j) for j in range(len(seen))]
    with pytest.raises(ValueError, match="dtype object"):
        distinct_objects(np.arange(3))
