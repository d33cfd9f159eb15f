"""Refused fields and arguments: the right exception, and the records unchanged."""

import numpy as np
import pytest

import fixrec
from conftest import random_table

REFUSED_FIELDS = [  # (dtype of field "f", words the message must hold)
    ("<f8", "floating-point"),
    (">i4", "big-endian"),
    ("<U3", "unicode"),
    ("O", "object"),
    ([("x", "<i4")], "nested record"),
    ("<M8[s]", "date"),
    (("<i4", (2,)), "subarray"),
]


@pytest.mark.parametrize("dtype,reason", REFUSED_FIELDS, ids=[r for _, r in REFUSED_FIELDS])
def test_fields_fixrec_cannot_order_raise_type_error(dtype, reason):
    a = np.zeros(4, [("ok", "<i4"), ("f", dtype)])
    a["ok"] = [3, 1, 2, 0]
    before = a.copy()
    for call in (lambda: fixrec.sort(a, ["ok", "f"]), lambda: fixrec.argsort(a, ["f"]),
                 lambda: fixrec.is_sorted(a, ["f"]), lambda: fixrec.HashIndex(a, "f")):
        with pytest.raises(TypeError, match=rf"field 'f' has type .*{reason}"):
            call()
    assert np.array_equal(a["ok"], before["ok"])


BAD_ARGUMENTS = [  # (call on the table t, exception, message) — reason in the id
    pytest.param(lambda t: fixrec.sort(t, ["nope"]), ValueError, "no field named 'nope'",
                 id="unknown field"),
    pytest.param(lambda t: fixrec.sort(t, ["i4"], tie="stable"), ValueError, "tie 'stable'",
                 id="unknown tie order"),
    pytest.param(lambda t: fixrec.sort(t, [("i4", "down")]), ValueError, "direction 'down'",
                 id="unknown direction"),
    pytest.param(lambda t: fixrec.sort(t, []), fixrec.SortError,
                 "keys: expected 1 to 1000 keys, not 0", id="no keys"),
    pytest.param(lambda t: fixrec.sort(t, [fixrec.Key(40, 1, "char")]), fixrec.SortError,
                 r"key 1 \(40,1,char,asc\): bytes 40 to 40 run past the end of the 32-byte",
                 id="key past the record"),
    pytest.param(lambda t: fixrec.sort(t, ["i4", fixrec.Key(-1, 2, "int")]), fixrec.SortError,
                 r"key 2 \(-1,2,int,asc\): position -1 is negative", id="negative position"),
    pytest.param(lambda t: fixrec.sort(t, ["u2", fixrec.Key(0, 0, "uint")]), fixrec.SortError,
                 r"key 2 \(0,0,uint,asc\): length 0: expected 1 to 32 bytes", id="empty key"),
    pytest.param(lambda t: fixrec.sort(t, [fixrec.Key(2**70, 2, "char")]), ValueError,
                 "Key position 1180591620717411303424 is out of range", id="huge position"),
    pytest.param(lambda t: fixrec.argsort(t, [fixrec.Key(0, -2**40, "char")]), ValueError,
                 "Key length -1099511627776 is out of range", id="huge negative length"),
    pytest.param(lambda t: fixrec.sort(np.ma.masked_array(t), ["i4"]), TypeError,
                 "a is a masked array", id="masked array"),
    pytest.param(lambda t: fixrec.argsort(t.view(np.uint8), [fixrec.Key(0, 1, "char")],
                                          record_length=True), TypeError,
                 "record_length must be a whole number of bytes, not bool", id="bool length"),
    pytest.param(lambda t: fixrec.HashIndex(t, "s8", record_length=40.0), TypeError,
                 "record_length must be a whole number of bytes, not float", id="float length"),
    pytest.param(lambda t: fixrec.sort(t[::2], ["i4"]), ValueError, "C-contiguous",
                 id="strided array"),
    pytest.param(lambda t: fixrec.sort(t.reshape(2, -1), ["i4"]), ValueError,
                 "one-dimensional", id="two dimensions"),
    pytest.param(lambda t: fixrec.sort(t.view(np.uint8), ["i4"]), TypeError, "record_length",
                 id="raw bytes without record length"),
    pytest.param(lambda t: fixrec.sort(t, ["i4"], record_length=7), ValueError,
                 "record_length 7", id="record length of a structured array"),
    pytest.param(lambda t: fixrec.sort(t.view(np.uint8), ["i4"], record_length=t.itemsize),
                 TypeError, "structured array", id="field name on raw records"),
    pytest.param(lambda t: fixrec.sort(t.view(np.uint8)[:-1], [fixrec.Key(0, 1, "char")],
                                       record_length=t.itemsize), ValueError,
                 "not a whole number", id="partial record"),
    pytest.param(lambda t: fixrec.sort(bytes(t.tobytes()), [fixrec.Key(0, 1, "char")],
                                       record_length=t.itemsize), ValueError, "read-only",
                 id="read-only buffer"),
]


@pytest.mark.parametrize("call,error,message", BAD_ARGUMENTS)
def test_bad_arguments_raise_and_change_nothing(call, error, message):
    table = random_table(40)
    before = table.tobytes()
    with pytest.raises(error, match=message):
        call(table)
    assert table.tobytes() == before


LIBRARY_ERRORS = [  # (call, exception, the library's code name, its text)
    (lambda: fixrec.argsort(random_table(5), [fixrec.Key(0, 1, "char", "desc")] * 1001),
     fixrec.SortError, "SORT_BAD_KEY_COUNT", "キーの数が不正です（最大１０００個）！"),
    (lambda: fixrec.is_sorted(random_table(5), [fixrec.Key(-3, 1, "char")]),
     fixrec.SortError, "SORT_KEY_OUTSIDE_RECORD", "キーの位置がレコードの長さよりはみ出ている！"),
    (lambda: fixrec.HashIndex(bytearray(8), fixrec.Key(0, 5, "char"), record_length=4),
     fixrec.SearchError, "HASH_BAD_KEY_LENGTH", "キーの長さが不正です！"),
]


@pytest.mark.parametrize("call,error,name,text", LIBRARY_ERRORS,
                         ids=[name for _, _, name, _ in LIBRARY_ERRORS])
def test_library_errors_carry_their_code_and_text(call, error, name, text):
    with pytest.raises(error) as raised:
        call()
    assert raised.value.code == getattr(fixrec._fixrec, name)
    assert raised.value.text == text
    assert text not in str(raised.value)  # the message itself is English


def test_read_only_array_is_not_sorted():
    table = random_table(10)
    table.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        fixrec.sort(table, ["i4"])
