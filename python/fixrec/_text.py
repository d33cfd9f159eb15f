"""Text in the records' character set: ASCII or an EBCDIC code page, from the same tables
as the fixrec program's --charset."""

from typing import Optional

from . import _fixrec


def encode_text(text: str, charset: str = "ascii", length: Optional[int] = None) -> bytes:
    """Return the bytes of `text` in `charset`, padded with its blank to `length`.

    Parameters
    ----------
    text : str
        The characters to write.
    charset : str, default "ascii"
        ``"ascii"``, ``"ebcdic"`` (EBCDIC code page 037) or an EBCDIC code page number
        (``"037"``, ``"1047"``, ``"cp1141"``, ...), as ``fixrec --charset`` takes them.
        Under ASCII the text is written as UTF-8.
    length : int, optional
        The field's length: a shorter text is padded with the charset's blank (0x20,
        or 0x40 in EBCDIC).

    Returns
    -------
    bytes

    Raises
    ------
    ValueError
        An unknown charset, a character the code page does not hold, or a text longer
        than `length`.

    Examples
    --------
    >>> fixrec.encode_text("NY", "ebcdic", 4)
    b'\\xd5\\xe8@@'
    """
    reason, data, blank = _fixrec.encode_text(text, charset)
    if reason is not None or data is None:
        raise ValueError(reason)
    if length is not None:
        if len(data) > length:
            raise ValueError(f"the text takes {len(data)} bytes, more than the field's {length}")
        data = data.ljust(length, bytes([blank]))
    return data
