"""Variable-length records in Python: VB files and text lines read over a memory map as
offsets and lengths, and ordered by argsort. The files come from a generator of the
tests' own; the oracle is Python's stable sort of the key bytes, padded as the records'
format pads them."""

import random

import numpy as np
import pytest

import fixrec
from fixrec import Key


def vb(data):
    """A VB record: the descriptor word (length with the word, big-endian; two zeros)."""
    return (len(data) + 4).to_bytes(2, "big") + b"\0\0" + data


def random_data(n, seed, shortest=0, longest=12):
    rng = random.Random(seed)
    return [bytes(rng.choice(b"AB\0\xff ") for _ in range(rng.randint(shortest, longest)))
            for _ in range(n)]


def model_order(records, keys, fill, strip_newline=False):
    """Indices in the order of the char keys' bytes, padded with fill (stable)."""
    def key_of(i):
        record = records[i]
        if strip_newline and record.endswith(b"\n"):
            record = record[:-1]
        parts = []
        for key in keys:
            field = record[key.position:key.position + key.length]
            field = field + fill * (key.length - len(field))
            # descending: the complement of every byte orders the other way
            parts.append(field if key.direction == "asc" else bytes(255 - b for b in field))
        return parts
    return sorted(range(len(records)), key=key_of)


def test_read_vb_gives_every_records_offset_and_length(tmp_path):
    records = [vb(d) for d in random_data(500, 1)]
    path = tmp_path / "in.vb"
    path.write_bytes(b"".join(records))
    got = fixrec.read_vb(path)
    assert len(got) == len(records)
    assert got.lengths.tolist() == [len(r) for r in records]
    assert got.offsets.tolist() == np.cumsum([0] + [len(r) for r in records[:-1]]).tolist()
    assert [got[i] for i in range(len(got))] == records
    assert fixrec.records(path, record_format="VB").offsets.tolist() == got.offsets.tolist()


@pytest.mark.parametrize("keys, pad_short", [
    ([Key(4, 3, "char")], True),                       # short records padded with zeros
    ([Key(5, 2, "char", "desc"), Key(0, 2, "char")], True),  # then by the record length
    ([Key(4, 1, "char", "desc")], False),              # every record holds the key
])
@pytest.mark.parametrize("tie", ["input", "reverse"])
def test_argsort_of_vb_records_follows_the_padded_keys(tmp_path, keys, pad_short, tie):
    shortest = 0 if pad_short else 1
    records = [vb(d) for d in random_data(3000, 2, shortest)]
    path = tmp_path / "in.vb"
    path.write_bytes(b"".join(records))
    order = fixrec.argsort(fixrec.read_vb(path), keys, tie, pad_short=pad_short, threads=2)
    expected = model_order(records, keys, b"\0")
    if tie == "reverse":
        expected = model_order(records[::-1], keys, b"\0")
        expected = [len(records) - 1 - i for i in expected]
    assert order.tolist() == expected


def test_argsort_of_vb_records_by_a_typed_key(tmp_path):
    # The descriptor word's first two bytes, as a big-endian number: the record length.
    records = [vb(d) for d in random_data(400, 3)]
    path = tmp_path / "in.vb"
    path.write_bytes(b"".join(records))
    order = fixrec.argsort(fixrec.read_vb(path), [Key(0, 2, "uint-be", "desc")])
    assert order.tolist() == sorted(range(len(records)), key=lambda i: -len(records[i]))


def test_argsort_of_lines_pads_short_lines_with_blanks(tmp_path):
    lines = [b"ab\tx\n", b"ab\n", b"ab x\n", b"\n", b"ab!\n", b"a"]
    path = tmp_path / "in.txt"
    path.write_bytes(b"".join(lines))
    got = fixrec.records(path, record_format="lines")
    assert [got[i] for i in range(len(got))] == lines
    keys = [Key(0, 4, "char")]
    assert fixrec.argsort(got, keys).tolist() == model_order(lines, keys, b" ", True)


@pytest.mark.parametrize("content, call, message", [
    (vb(b"abc") + vb(b"defg")[:5], lambda p: fixrec.read_vb(p),
     "record 2 is cut: the file ends after 5 of its 8 bytes"),
    (vb(b"abc") + b"\0\3\0\0", lambda p: fixrec.read_vb(p),
     "record 2 has the length 3 in its record descriptor word"),
    (vb(b"abcdef"), lambda p: fixrec.read_vb(p, max_length=8),
     "record 1 is 10 bytes long, longer than the record length 8"),
    (vb(b"ab") + b"\0\6\1\0ab", lambda p: fixrec.read_vb(p),
     "record 2 has a record descriptor word whose bytes 3 and 4 are not zero"),
    (b"abc\nabcdef\n", lambda p: fixrec.records(p, "lines", 4),
     "record 2 is a line of 6 bytes, longer than the record length 4"),
    (vb(b"abcd") + vb(b"a"), lambda p: fixrec.argsort(fixrec.read_vb(p), [Key(4, 3, "char")]),
     "record 2 is 5 bytes long, too short for the keys, which need 7"),
    (b"abc", lambda p: fixrec.records(p, "FB", 3), "record_format 'FB'"),
    (b"abcd", lambda p: fixrec.records(p, "F", 3), "not a multiple of the record length 3"),
])
def test_bad_records_raise_naming_the_record(tmp_path, content, call, message):
    path = tmp_path / "in"
    path.write_bytes(content)
    with pytest.raises(ValueError, match=message):
        call(path)


def test_fixed_records_and_empty_files(tmp_path):
    path = tmp_path / "in"
    path.write_bytes(b"ba" * 3)
    assert fixrec.records(path, "F", 2).tolist() == [[98, 97]] * 3
    path.write_bytes(b"")
    empty = fixrec.read_vb(path)
    assert len(empty) == 0
    assert fixrec.argsort(empty, [Key(4, 1, "char")]).tolist() == []
