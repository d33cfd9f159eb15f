"""ALTSEQ as the dialect documents it: CODE=(fftt,...) starts from the table that leaves
every byte as it is and gives byte ff the place (or, for TRAN=ALTSEQ, the value) of byte tt.
AQ fields collate as their bytes looked up in the table; a character constant or a shorter
field is padded with blanks first, and the blanks are looked up too."""

import re

IDENTITY = bytes(range(256))


class AltseqError(Exception):
    pass


def table(operands):
    """The table of one ALTSEQ statement's operands (blanks removed): CODE=(fftt,...)."""
    m = re.fullmatch(r"(?i)CODE=\((.*)\)", operands)
    if not m:
        raise AltseqError("ALTSEQ takes CODE=(fftt,...)")
    out = bytearray(IDENTITY)
    given = set()
    for entry in m.group(1).split(","):
        if not re.fullmatch(r"[0-9A-Fa-f]{4}", entry):
            raise AltseqError("expected four hex digits ffpp, found '%s'" % entry)
        moved, place = int(entry[:2], 16), int(entry[2:], 16)
        if moved in given:
            raise AltseqError("the place of X'%02X' is given twice" % moved)
        given.add(moved)
        out[moved] = place
    return bytes(out)


def collate(data, alternate):
    """The bytes an AQ field compares as."""
    return data.translate(alternate if alternate is not None else IDENTITY)
