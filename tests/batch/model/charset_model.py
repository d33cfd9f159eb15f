"""The records' character set in the model, from the code pages' published layout: the
text of C'...' constants, the blank of X and of padding, numeric text, TRAN=ETOA/ATOE, and
the zoned fields a SUM writes back in the encoding of the kept record's field.

Pages that Python's codecs know are encoded through them; for the others the model knows
only the characters that stand at the same byte in every EBCDIC page (the invariant set),
which is all the tests write in them."""

CODECS = {37: "cp037", 273: "cp273", 500: "cp500", 875: "cp875", 1140: "cp1140"}

# The invariant characters: upper- and lower-case letters, digits and the common marks.
INVARIANT = {" ": 0x40, ".": 0x4B, "<": 0x4C, "(": 0x4D, "+": 0x4E, "&": 0x50, "*": 0x5C,
             ")": 0x5D, ";": 0x5E, "-": 0x60, "/": 0x61, ",": 0x6B, "%": 0x6C, "_": 0x6D,
             ">": 0x6E, "?": 0x6F, ":": 0x7A, "'": 0x7D, "=": 0x7E, '"': 0x7F}
for start, letters in ((0xC1, "ABCDEFGHI"), (0xD1, "JKLMNOPQR"), (0xE2, "STUVWXYZ"),
                       (0x81, "abcdefghi"), (0x91, "jklmnopqr"), (0xA2, "stuvwxyz"),
                       (0xF0, "0123456789")):
    for i, letter in enumerate(letters):
        INVARIANT[letter] = start + i
NO_LOWER_CASE = {290}  # the Katakana page puts its own characters where others have a-z


class Charset:
    def __init__(self, page=None):
        self.page = page
        self.blank = b" " if page is None else b"\x40"

    def text(self, s):
        if self.page is None:
            return s.encode("utf-8")
        if self.page in CODECS:
            return s.encode(CODECS[self.page])
        out = bytearray()
        for c in s:
            if c not in INVARIANT or (c.islower() and self.page in NO_LOWER_CASE):
                raise ValueError("the model does not know %r in code page %d" % (c, self.page))
            out.append(INVARIANT[c])
        return bytes(out)

    def numeric_ascii(self, data):
        """Numeric text in this charset as ASCII numeric text; other bytes as 0xFF."""
        if self.page is None:
            return data
        table = {0x40: " ", 0x4E: "+", 0x60: "-", 0x4B: "."}
        table.update({0xF0 + d: str(d) for d in range(10)})
        return bytes(ord(table[b]) if b in table else 0xFF for b in data)

    def etoa(self, data):
        page = self.page if self.page is not None else 37
        if page not in CODECS:
            known = {byte: ord(c) for c, byte in INVARIANT.items()}
            known[0] = 0  # NUL stands at 0 on both sides
            if any(b not in known for b in data):
                raise ValueError("the model knows only the invariant bytes of code page %d" % page)
            return bytes(known[b] for b in data)
        out = bytearray()
        for b in bytes(data):
            c = bytes([b]).decode(CODECS[page])
            out.append(ord(c) if ord(c) < 256 else 0x1A)
        return bytes(out)

    def atoe(self, data):
        page = self.page if self.page is not None else 37
        out = bytearray()
        for b in bytes(data):
            try:
                out += chr(b).encode(CODECS[page])
            except UnicodeEncodeError:
                out.append(0x3F)
        return bytes(out)


ASCII = Charset()


def zoned_like(kept, value):
    """value written as a zoned field of len(kept) bytes in the encoding of `kept`: the zone
    of its first digit (3 or F) and the sign style of its last byte; None when it does not
    fit. Letters { A-I } J-R stay letters; 3x and 7x stay ASCII signs; an F zone (no sign)
    stays F when positive and takes D when negative; C and D give C or D."""
    length = len(kept)
    digits = str(abs(value))
    if len(digits) > length:
        return None
    last = kept[-1]
    letters = last in b"{}" or ord("A") <= last <= ord("R")
    if length > 1:
        zone = kept[0] >> 4
    else:
        zone = 0x3 if letters or last >> 4 in (0x3, 0x7) else 0xF
    out = bytearray((zone << 4) | int(d) for d in digits.rjust(length, "0"))
    digit, negative = out[-1] & 15, value < 0
    if letters:
        out[-1] = ord("}" if negative else "{") if digit == 0 else \
            ord("J" if negative else "A") + digit - 1
    elif last >> 4 in (0x3, 0x7):
        out[-1] = (0x70 if negative else 0x30) | digit
    elif negative:
        out[-1] = 0xD0 | digit
    else:
        out[-1] = (0xF0 if last >> 4 == 0xF else 0xC0) | digit
    return bytes(out)
