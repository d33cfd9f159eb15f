"""Shared tables for the module's tests: random records with many repeated values, so
that ties show, and NumPy's own stable order as the oracle."""

import numpy as np
import pytest

# Every field type the library orders, with padding between fields.
MIXED = np.dtype([("i4", "<i4"), ("s8", "S8"), ("u2", "<u2"), ("i8", "<i8"),
                  ("b3", "u1", (3,)), ("flag", "?"), ("i1", "i1"), ("pad", "V5")])


def random_table(n, seed=1, distinct=4):
    """n records whose fields take few distinct values (negative ones included)."""
    rng = np.random.default_rng(seed)
    a = np.zeros(n, MIXED)
    a["i4"] = rng.integers(-distinct, distinct, n)
    a["s8"] = [b"k%d\x80" % v for v in rng.integers(0, distinct, n)]
    a["u2"] = rng.integers(0, distinct, n) * 20000
    a["i8"] = rng.integers(-distinct, distinct, n) * (1 << 40)
    a["b3"] = rng.integers(0, 2, (n, 3)) * 200
    a["flag"] = rng.integers(0, 2, n)
    a["i1"] = rng.integers(-distinct, distinct, n)
    a["pad"] = np.frombuffer(rng.bytes(5 * n), "V5")  # outside every key: shows moves
    return a


def rank(column):
    """Dense ranks of a column in NumPy's order (rows of a subarray compare as tuples)."""
    if column.ndim > 1:
        column = np.ascontiguousarray(column).view(f"V{column.shape[1]}").ravel()
        column = np.array([bytes(v) for v in column], dtype=f"S{column.dtype.itemsize}")
    return np.unique(column, return_inverse=True)[1]


def expected_order(a, keys, tie="input"):
    """The stable order of NumPy's lexsort for (field, direction) keys."""
    columns = []
    for field, direction in keys:
        r = rank(a[field])
        columns.append(-r if direction == "desc" else r)
    if tie == "reverse":
        columns.append(-np.arange(len(a)))
    return np.lexsort(columns[::-1])


@pytest.fixture
def table():
    return random_table(3000)
