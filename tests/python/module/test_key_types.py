"""Fields of every NumPy type fixrec orders, against NumPy's own order, and raw packed,
zoned and decimal keys against the values Python's decimal module gives them."""

from decimal import Decimal

import numpy as np
import pytest

import fixrec
from fixrec._fixrec import SORT_BAD_FIELD, SORT_BAD_KEY_TYPE_LENGTH


def hard_floats(dtype):
    info = np.finfo(dtype)
    tiny = info.smallest_subnormal
    return [np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, tiny, -tiny, info.tiny, info.max,
            -info.max, 1.0, -1.0, 0.5, np.copysign(np.nan, -1)]


def hard_integers(dtype):
    info = np.iinfo(dtype)
    return [info.min, info.max, 0, 1, info.max // 2, info.min // 2 + 1, min(256, info.max)] + (
        [-1, -256 if info.bits > 8 else -2] if info.min < 0 else [])


NAT = np.iinfo(np.int64).min
TIMES = [NAT, NAT + 1, np.iinfo(np.int64).max, 0, -1, 1, 86400]
TEXTS = ["", "a", "a\0b", "ab", "b", "\xe9", "\uffff", "\U0001F600", "\0"]

FIELD_TYPES = [  # (dtype, the values the field takes)
    *[(f"{order}f{size}", hard_floats(f"f{size}")) for size in (2, 4, 8) for order in "<>"],
    *[(f"{order}{kind}{size}", hard_integers(f"{kind}{size}"))
      for kind in "iu" for size in (1, 2, 4, 8) for order in ("<>" if size > 1 else "<")],
    ("?", [True, False]),
    ("S3", [b"", b"a", b"a\0b", b"ab", b"\x80", b"\xff\xff\xff"]),
    ("<U3", TEXTS),
    (">U3", TEXTS),
    ("<M8[ns]", TIMES),
    ("<M8[D]", TIMES),
    ("<m8[s]", TIMES),
]


def numpy_ranks(column):
    """Dense ranks in NumPy's order: a stable sort, then runs of values NumPy's == holds
    equal, every NaN (or NaT) with every other."""
    order = np.argsort(column, kind="stable")
    ordered = column[order]
    same = ordered[1:] == ordered[:-1]
    if column.dtype.kind == "f":
        same |= np.isnan(ordered[1:]) & np.isnan(ordered[:-1])
    elif column.dtype.kind in "Mm":
        same |= np.isnat(ordered[1:]) & np.isnat(ordered[:-1])
    ranks = np.empty(len(column), np.int64)
    ranks[order] = np.concatenate([[0], np.cumsum(~same)])
    return ranks


def table_of(dtype, values, n=400, seed=2):
    """n records drawing their field x from values, and a second field g of few values."""
    rng = np.random.default_rng(seed)
    a = np.zeros(n, [("g", "<i2"), ("x", dtype), ("pad", "V3")])
    picks = rng.integers(0, len(values), n)
    with np.errstate(over="ignore", invalid="ignore"):
        if np.dtype(dtype).kind in "Mm":
            a["x"] = np.array(values, np.int64)[picks].view(dtype)
        else:
            a["x"] = np.array(values, dtype=np.dtype(dtype).newbyteorder("="))[picks]
    a["g"] = rng.integers(0, 3, n)
    return a


@pytest.mark.parametrize("direction", ["asc", "desc"])
@pytest.mark.parametrize("dtype,values", FIELD_TYPES, ids=[str(d) for d, _ in FIELD_TYPES])
def test_fields_sort_in_numpys_order(dtype, values, direction):
    a = table_of(dtype, values)
    x = numpy_ranks(a["x"])
    keys = [("x", direction), "g"]
    expected = np.lexsort([a["g"], -x if direction == "desc" else x])
    assert np.array_equal(fixrec.argsort(a, keys), expected)
    assert fixrec.is_sorted(a[expected], keys)
    assert not fixrec.is_sorted(a[expected[::-1]], keys)
    sorted_a = a.copy()
    fixrec.sort(sorted_a, keys)
    assert sorted_a.tobytes() == a[expected].tobytes()


def test_nat_and_nan_come_last_ascending_and_first_descending():
    a = np.array([(np.datetime64("NaT"), np.nan), (np.datetime64(5, "s"), np.inf),
                  (np.datetime64(-(2**63) + 1, "s"), -np.inf)], [("t", "<M8[s]"), ("f", "<f8")])
    assert list(fixrec.argsort(a, ["t"])) == list(np.argsort(a["t"], kind="stable")) == [2, 1, 0]
    assert list(fixrec.argsort(a, ["f"])) == list(np.argsort(a["f"], kind="stable")) == [2, 1, 0]
    assert list(fixrec.argsort(a, [("t", "desc")])) == [0, 1, 2]
    assert list(fixrec.argsort(a, [("f", "desc")])) == [0, 1, 2]


# ---- Raw packed, zoned and decimal keys ------------------------------------------------

PACKED_SIGNS = {"+": "CFAE", "-": "DB"}


def packed(value, length, sign_nibble=None):
    """value (an int) as packed decimal of length bytes: digits, then the sign nibble."""
    sign = "-" if value < 0 or (sign_nibble or "C") in PACKED_SIGNS["-"] else "+"
    nibble = sign_nibble or PACKED_SIGNS[sign][0]
    return bytes.fromhex(str(abs(value)).zfill(2 * length - 1) + nibble)


# The last byte of a zoned field: digit d, positive and negative, in every form.
ZONED_LAST = {"+": [lambda d: 0x30 + d, lambda d: 0xF0 + d, lambda d: 0xC0 + d,
                    lambda d: b"{ABCDEFGHI"[d]],
              "-": [lambda d: 0x70 + d, lambda d: 0xD0 + d, lambda d: b"}JKLMNOPQR"[d]]}


def zoned(value, length, form, ebcdic=False):
    digits = [int(c) for c in str(abs(value)).zfill(length)]
    body = bytes((0xF0 if ebcdic else 0x30) + d for d in digits[:-1])
    return body + bytes([ZONED_LAST["-" if value < 0 else "+"][form](digits[-1])])


def decimal_value(text):
    """The value of a decimal key's text: blanks around, a sign before or after."""
    body = text.strip(" ")
    if body.endswith(("+", "-")):
        body = body[-1] + body[:-1]
    return Decimal(body or "0")


PACKED_VALUES = [0, 1, -1, 99999, -99999, 12345, -12345, 7, -7, 100]
ZONED_VALUES = [0, 5, -5, 9999, -9999, 10, -10, 1234, -1234]
DECIMAL_TEXTS = ["     ", "0", "-0", "  +0.0", "1.5", " 1.50", "+1.5 ", "1.5- ", " -1.5",
                 "12345", "-9999", "9999-", ".5", "0.25", "-0.25", "100", "99.99"]


def raw_cases():
    cases = []
    # Packed, 3 bytes (5 digits): every sign nibble, and -0 with each negative one.
    fields = [(Decimal(v), packed(v, 3)) for v in PACKED_VALUES]
    fields += [(Decimal(v), packed(v, 3, s)) for v in (4, 0) for s in PACKED_SIGNS["+"]]
    fields += [(Decimal(-v), packed(-v, 3, s)) for v in (4, 0) for s in PACKED_SIGNS["-"]]
    cases.append(pytest.param("packed", fields, id="packed"))
    most = 10**31 - 1  # the widest packed key: 16 bytes, 31 digits
    cases.append(pytest.param("packed", [(Decimal(v), packed(v, 16))
                                         for v in (-most, most, 0, -1, 1, -most + 1)],
                              id="packed-widest"))
    fields = [(Decimal(v), zoned(v, 4, form, ebcdic))
              for v in ZONED_VALUES for form in range(3) for ebcdic in (False, True)]
    fields += [(Decimal(v), zoned(v, 4, 3)) for v in (0, 3, 9)]  # '{', 'C', 'I'
    cases.append(pytest.param("zoned", fields, id="zoned"))
    most = 10**31 - 1
    cases.append(pytest.param("zoned", [(Decimal(v), zoned(v, 31, 1, True))
                                        for v in (-most, most, 0, -1, 1)], id="zoned-widest"))
    fields = [(decimal_value(t), t.ljust(8).encode()) for t in DECIMAL_TEXTS]
    cases.append(pytest.param("decimal", fields, id="decimal"))
    return cases


@pytest.mark.parametrize("direction", ["asc", "desc"])
@pytest.mark.parametrize("key_type,fields", raw_cases())
def test_raw_decimal_keys_sort_by_value(key_type, fields, direction):
    length = len(fields[0][1])
    assert all(len(f) == length for _, f in fields)
    rng = np.random.default_rng(4)
    picks = rng.integers(0, len(fields), 300)
    records = bytearray(b"".join(fields[p][1] + bytes([i % 251]) for i, p in enumerate(picks)))
    values = [fields[p][0] for p in picks]
    # Stable by value: Python's sort of the indices, larger first when descending.
    expected = sorted(range(len(picks)), key=lambda i: values[i], reverse=direction == "desc")
    key = fixrec.Key(0, length, key_type, direction)
    order = fixrec.argsort(records, [key], record_length=length + 1)
    assert list(order) == expected
    fixrec.sort(records, [key], record_length=length + 1)
    assert fixrec.is_sorted(records, [key], record_length=length + 1)
    rows = [bytes(records[i * (length + 1):(i + 1) * (length + 1)]) for i in range(len(picks))]
    assert rows == [fields[picks[i]][1] + bytes([i % 251]) for i in expected]


BAD = [  # (type, field bytes, code): a field no value of its type, or a length it cannot have
    pytest.param("packed", bytes.fromhex("12A45C"), SORT_BAD_FIELD, id="packed digit A"),
    pytest.param("packed", bytes.fromhex("123459"), SORT_BAD_FIELD, id="packed without sign"),
    pytest.param("zoned", b"1 3", SORT_BAD_FIELD, id="zoned blank"),
    pytest.param("zoned", b"1\xd23", SORT_BAD_FIELD, id="zoned sign inside"),
    pytest.param("decimal", b"1.2.3", SORT_BAD_FIELD, id="two points"),
    pytest.param("decimal", b"1 2", SORT_BAD_FIELD, id="blank between digits"),
    pytest.param("decimal", b"- 1", SORT_BAD_FIELD, id="sign apart from digits"),
    pytest.param("decimal", b"1x", SORT_BAD_FIELD, id="letter"),
    pytest.param("float", b"\0\0\0", SORT_BAD_KEY_TYPE_LENGTH, id="float of 3 bytes"),
    pytest.param("float-be", b"\0" * 16, SORT_BAD_KEY_TYPE_LENGTH, id="float of 16 bytes"),
    pytest.param("time", b"\0" * 4, SORT_BAD_KEY_TYPE_LENGTH, id="time of 4 bytes"),
    pytest.param("packed", b"\0" * 16 + b"\x0c", SORT_BAD_KEY_TYPE_LENGTH, id="packed of 17 bytes"),
    pytest.param("zoned", b"0" * 32, SORT_BAD_KEY_TYPE_LENGTH, id="zoned of 32 bytes"),
    pytest.param("decimal", b"1" * 65, SORT_BAD_KEY_TYPE_LENGTH, id="decimal of 65 bytes"),
]
GOOD = {"packed": lambda n: packed(5, n), "zoned": lambda n: zoned(5, n, 0),
        "decimal": lambda n: b"5".rjust(n)}


@pytest.mark.parametrize("key_type,field,code", BAD)
def test_bad_fields_and_lengths_are_refused_with_nothing_changed(key_type, field, code):
    # The bad record first, then a good one that an ascending sort would put first.
    other = GOOD[key_type](len(field)) if code == SORT_BAD_FIELD else field
    records = bytearray(field + other)
    key = fixrec.Key(0, len(field), key_type)
    for call in (fixrec.sort, fixrec.argsort, fixrec.is_sorted):
        with pytest.raises(fixrec.SortError) as raised:
            call(records, [key], record_length=len(field))
        assert raised.value.code == code
    assert records == field + other


@pytest.mark.parametrize("key_type,field,code",
                         [p for p in BAD if p.values[2] == SORT_BAD_FIELD])
def test_a_bad_field_is_named_by_record_and_key(key_type, field, code):
    # Three good records, then the bad one, behind a one-byte key of their own.
    n = len(field)
    good = GOOD[key_type](n)
    records = bytearray(b"a" + good + b"b" + good + b"c" + good + b"d" + field)
    keys = [fixrec.Key(0, 1, "char", "desc"), fixrec.Key(1, n, key_type)]
    for call in (fixrec.sort, fixrec.argsort, fixrec.is_sorted):
        with pytest.raises(fixrec.SortError) as raised:
            call(records, keys, record_length=n + 1)
        assert raised.value.code == code
        assert str(raised.value) == (f"record 3 (counted from 0), key 2 (1,{n},{key_type},asc): "
                                     f"the field holds no {key_type} value; nothing was changed")
