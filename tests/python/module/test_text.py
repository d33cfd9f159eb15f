"""Text in the records' character set: fixrec.encode_text against Python's own codecs of
the code pages it has, str keys of HashIndex(charset=...), and EBCDIC numeric text keys."""

import numpy as np
import pytest

import fixrec

# The pages Python's codecs hold, checked character by character against them.
CODECS = {"037": "cp037", "273": "cp273", "500": "cp500", "875": "cp875", "1140": "cp1140"}
# Bytes where the published tables of a page disagree, which fixrec takes from the system's
# conversion tables: 273's 0xBC is a macron there and an overline in Python's; in 875 Python
# maps 0x6A, 0x74 and 0xDD to '|', no-break space and the Greek ano teleia, where the other
# table has no character, a nabla and a middle dot; and it maps its unassigned bytes to
# U+001A.
DISAGREE = {"273": {0xBC}, "875": {0x6A, 0x74, 0xDC, 0xDD, 0xE1, 0xEC, 0xED, 0xFC, 0xFD}}


@pytest.mark.parametrize("page,codec", sorted(CODECS.items()))
def test_every_character_of_a_page_is_its_codecs_byte(page, codec):
    for byte in set(range(256)) - DISAGREE.get(page, set()):
        character = bytes([byte]).decode(codec)
        assert fixrec.encode_text(character, page) == bytes([byte]), (page, hex(byte))


@pytest.mark.parametrize("text,charset,length,expected", [
    ("NY", "ebcdic", 4, b"\xd5\xe8\x40\x40"),          # padded with the EBCDIC blank
    ("NY", "ascii", 4, b"NY  "),
    ("\u00e9", "ascii", None, "\u00e9".encode()),     # ASCII keeps the UTF-8 bytes
    ("\u20ac", "1141", None, b"\x9f"),                 # the euro sign of the 114x pages
    ("\u20ac", "1142", None, b"\x5a"),
    ("\uff71", "290", None, b"\x81"),                  # half-width katakana
    ("", "cp1047", 2, b"\x40\x40"),
])
def test_encode_text(text, charset, length, expected):
    assert fixrec.encode_text(text, charset, length) == expected


@pytest.mark.parametrize("text,charset,length,message", [
    ("NY", "utf-16", None, "charset 'utf-16' is not ascii, ebcdic"),
    ("\u20ac", "037", None, r"U\+20AC"),
    ("NYC", "037", 2, "more than the field's 2"),
])
def test_encode_text_refuses(text, charset, length, message):
    with pytest.raises(ValueError, match=message):
        fixrec.encode_text(text, charset, length)


def test_hash_index_takes_text_keys_in_its_charset():
    names = ["NY", "NJ", "NY", "CA", "N"]
    a = np.array([(fixrec.encode_text(n, "1047", 4),) for n in names], dtype=[("name", "S4")])
    with fixrec.HashIndex(a, "name", charset="1047") as index:
        assert index.find("NY").tolist() == [0, 2]
        assert index.find("N").tolist() == [4]        # padded with the page's blank
        assert index.find("NYCXX").tolist() == []      # longer than the field
        assert index.find(b"\xd5\xe8@@").tolist() == [0, 2]  # bytes as before
    raw = a.view(np.uint8)
    with fixrec.HashIndex(raw, fixrec.Key(0, 4, "char"), record_length=4, charset="ebcdic") as index:
        assert index.find("CA").tolist() == [3]
    with fixrec.HashIndex(a, "name") as index:
        # Without a charset a str key is ASCII text, which the EBCDIC records do not hold.
        assert index.find("NY").tolist() == []
        assert index.find(fixrec.encode_text("NY", "1047", 4)).tolist() == [0, 2]
    with pytest.raises(ValueError, match="charset 'x' is not"):
        fixrec.HashIndex(a, "name", charset="x")


def test_ebcdic_numeric_text_sorts_by_value():
    texts = ["  12.5", "   -3", "  +0.7", "     ", "10-   ", "  .5  "]
    values = [12.5, -3, 0.7, 0, -10, 0.5]
    raw = np.frombuffer(b"".join(fixrec.encode_text(t, "037", 6) for t in texts), np.uint8)
    order = fixrec.argsort(raw, [fixrec.Key(0, 6, "decimal-ebcdic")], record_length=6)
    assert order.tolist() == np.argsort(values, kind="stable").tolist()
