"""OUTFIL reports, modelled from the dialect's documented rules (not from the program).

A report is made in two steps here: first the report's lines in order, each line tagged
with what it is (a data line, a section's header or trailer line, a blank line between
sections) and how many records had been taken when it was written; then the pages, cut
from that sequence, with the page headers and trailers around them and the carriage
control in byte 1. The statistics of a page come from the records whose data lines stand
on it."""

import re

import deck_model
import job_model
from job_model import ModelError

DEFAULT_LINES = 60

# The operands of OUTFIL that make a report.
OPERANDS = ("HEADER1", "HEADER2", "TRAILER1", "TRAILER2", "SECTIONS", "LINES", "NODETAIL",
            "REMOVECC", "BLKCCH1", "BLKCCH2", "BLKCCT1")

STATISTICS = {
    "COUNT": ("count", False, 8), "COUNT15": ("count", False, 15),
    "SUBCOUNT": ("count", True, 8), "SUBCOUNT15": ("count", True, 15),
    "TOT": ("total", False, None), "TOTAL": ("total", False, None),
    "SUBTOT": ("total", True, None), "SUBTOTAL": ("total", True, None),
    "MIN": ("min", False, None), "SUBMIN": ("min", True, None),
    "MAX": ("max", False, None), "SUBMAX": ("max", True, None),
    "AVG": ("avg", False, None), "SUBAVG": ("avg", True, None),
}


def _pieces(text):
    """The items of '( ... )' at the top level: commas separate them, a '/' (or n/) is an
    item of its own that needs no comma beside it."""
    inner = text.strip()[1:-1]
    out, cur, depth, i = [], "", 0, 0
    while i < len(inner):
        c = inner[i]
        if c == "'":
            j = i + 1
            while True:
                j = inner.index("'", j)
                if j + 1 < len(inner) and inner[j + 1] == "'":
                    j += 2
                    continue
                break
            cur += inner[i:j + 1]
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        if depth == 0 and c == ",":
            out.append(cur)
            cur = ""
        elif depth == 0 and c == "/":
            m = re.search(r"(\d*)$", cur)
            count = int(m.group(1)) if m.group(1) else 1
            cur = cur[:len(cur) - len(m.group(1))]
            if cur.strip():
                out.append(cur)
            out.append(("/", count))
            cur = ""
        else:
            cur += c
        i += 1
    if cur.strip():
        out.append(cur)
    return [p.strip() if isinstance(p, str) else p for p in out if p != ""]


def _edit_value(value, digits, operands, count_default):
    """A statistic or page number shown as the dialect edits it."""
    mask = pattern = to = length = None
    signs = [None] * 4
    for word in operands:
        up = word.upper()
        if re.fullmatch(r"M\d+", up):
            mask = up
        elif up.startswith("EDIT="):
            pattern = word[6:-1]
        elif up.startswith("SIGNS="):
            for k, s in enumerate(word[7:-1].split(",")):
                signs[k] = s.strip("'") or None
        elif up.startswith("LENGTH="):
            length = int(up[7:])
        elif up.startswith("TO="):
            to = job_model.FORMATS[up[3:]]
    if to is not None:
        return deck_model.convert(to, value, length or deck_model.converted_length(to, digits))
    if pattern is not None:
        text = deck_model.edit(pattern, _signs_of(pattern, signs, ("", "-", "", "-")), value)
    elif mask is None and count_default:
        shown = digits
        if length is not None:
            shown = min(shown, length)
        if len(str(value)) > shown:
            raise ModelError("count too long")
        text = str(value).rjust(shown).encode()
    else:
        name = mask or "M0"
        shown = digits
        # LENGTH= shorter than the mask: the mask shows fewer digits.
        while length is not None and shown > 1 and _mask_width(name, shown) > length:
            shown -= 1
        p, s = deck_model.trimmed_mask(name, shown)
        given = [signs[k] if signs[k] is not None else s[k] for k in range(4)]
        text = deck_model.edit(p, given, value)
    if length is not None:
        if len(text) > length:
            if text[:len(text) - length].strip():
                raise ModelError("edited value longer than LENGTH")
            text = text[len(text) - length:]
        text = text.rjust(length)
    return text


def _signs_of(pattern, given, default):
    return [given[k] if given[k] is not None else default[k] for k in range(4)]


def _mask_width(name, digits):
    p, s = deck_model.trimmed_mask(name, digits)
    return len(deck_model.edit(p, s, 0))


class Line:
    """One header or trailer line: a function of (record, statistics, page) to bytes."""

    def __init__(self, pieces, record_length, trailer):
        self.items = []  # (column or None, function(record, stats, page) -> bytes)
        i = 0
        while i < len(pieces):
            piece = pieces[i]
            column = None
            m = re.fullmatch(r"(\d+):(.*)", piece, re.S)
            if m:
                column, piece = int(m.group(1)), m.group(2)
            i += 1
            # A field p,l takes the pieces after it that say how it is shown.
            if re.fullmatch(r"\d+", piece) and i < len(pieces) and re.fullmatch(r"\d+", pieces[i]):
                piece += "," + pieces[i]
                i += 1
                while i < len(pieces) and _field_operand(pieces[i]):
                    piece += "," + pieces[i]
                    i += 1
            if piece.upper() == "SEQNUM":
                raise ModelError("SEQNUM in a report")
            self.items.append((column, self.item(piece, record_length, trailer)))

    def item(self, piece, record_length, trailer):
        up = piece.upper()
        if up == "PAGE":
            return lambda r, s, page: str(page).rjust(6).encode()
        name = up.split("=")[0]
        if name in STATISTICS:
            if not trailer:
                raise ModelError("a statistic in a header")
            kind, running, digits = STATISTICS[name]
            operands = _split_list(piece[len(name) + 1:]) if "=" in piece else []
            if any(o.upper() in ("ADD", "SUB", "MUL", "DIV") for o in operands):
                raise ModelError("arithmetic in a statistic")
            field = None
            if kind != "count":
                p, l, f = int(operands[0]), int(operands[1]), job_model.FORMATS[operands[2].upper()]
                if f == "CH":
                    raise ModelError("a statistic of text")
                if p - 1 + l > record_length:
                    raise ModelError("a statistic's field past the record")
                field = (p, l, f)
                digits = 15 if deck_model.field_digits(f, l) <= 15 else 31
                operands = operands[3:]

            def shown(r, stats, page):
                scope = stats["report"] if running else stats["scope"]
                return _edit_value(scope.value(kind, field), digits, operands, kind == "count")
            return shown
        m = re.fullmatch(r"(\d*)(?:[Cc])?'(.*)'", piece, re.S)
        if m:
            data = m.group(2).replace("''", "'").encode("latin-1") * int(m.group(1) or 1)
            return lambda r, s, page: data
        m = re.fullmatch(r"(\d*)([Xx]'[0-9A-Fa-f]*'|[Xx])", piece)
        if m:
            body = m.group(2)
            unit = b" " if body.upper() == "X" else bytes.fromhex(body[2:-1])
            data = unit * int(m.group(1) or 1)
            return lambda r, s, page: data
        word = {"DATE": "&DATE", "TIME": "&TIME", "TIMENS=(24)": "&TIMENS=(24)"}.get(up, piece)
        data = deck_model.date_constant(word)
        if data is not None:
            return lambda r, s, page: data
        # A field of the record, copied or edited as in a BUILD.
        parts = _split_list("(" + piece + ")")
        if int(parts[0]) - 1 + int(parts[1]) > record_length:
            raise ModelError("a field past the record")
        items = deck_model.Items("(" + piece + ")", False)
        return lambda r, s, page: b"".join(_build(items, r))

    def render(self, record, stats, page, width):
        out = b""
        for column, fn in self.items:
            if column is not None:
                if column - 1 < len(out):
                    raise ModelError("a column before the end of the item before it")
                out = out.ljust(column - 1)
            out += fn(record, stats, page)
        if len(out) > width:
            raise ModelError("a report line past the data line")
        return out.ljust(width)


def _build(items, record):
    out = b""
    for column, _length, fn in items.items:
        if column is not None:
            out = out.ljust(column - 1)
        out += fn(record)
    return [out]


def _field_operand(piece):
    up = piece.upper()
    return (up in job_model.FORMATS or re.fullmatch(r"M\d+", up) is not None
            or up.split("=")[0] in ("EDIT", "SIGNS", "LENGTH", "TO"))


def _split_list(text):
    text = text.strip()
    if text.startswith("("):
        text = text[1:-1]
    return [p.strip() for p in job_model.split_top(text)]


def lines_of(text, record_length, trailer):
    """The lines of a header or trailer: its items split at each '/'."""
    lines = [[]]
    for piece in _pieces(text):
        if isinstance(piece, tuple):
            lines.extend([] for _ in range(piece[1]))
        else:
            lines[-1].append(piece)
    if len(lines) > 255:
        raise ModelError("a header or trailer longer than the longest page")
    return [Line(p, record_length, trailer) for p in lines]


class Scope:
    """The records of a report, a page or a section, and what they add up to."""

    def __init__(self, records):
        self.records = list(records)

    def value(self, kind, field):
        if kind == "count":
            return len(self.records)
        values = []
        for r in self.records:
            x = job_model.value_of(field[2], r[field[0] - 1:field[0] - 1 + field[1]])
            if x != int(x):
                raise ModelError("not a whole number")
            values.append(int(x))
        if not values:
            return 0
        if kind == "total":
            return sum(values)
        if kind == "min":
            return min(values)
        if kind == "max":
            return max(values)
        total = sum(values)
        q = abs(total) // len(values)
        return q if total >= 0 else -q


def parse(operands, record_length):
    """The report of an OUTFIL from its operands: [(KEY, value or None)]."""
    report = {"lines": DEFAULT_LINES, "ansi": False, "flags": set(), "sections": []}
    seen = set()
    for key, value in operands:
        if key in seen:
            raise ModelError(key + " given twice")
        seen.add(key)
        if key in ("HEADER3", "TRAILER3"):
            raise ModelError(key + " outside SECTIONS")
        if key in ("HEADER1", "HEADER2", "TRAILER1", "TRAILER2"):
            report[key] = lines_of(value, record_length, key.startswith("TRAILER"))
        elif key == "LINES":
            if value.upper() == "ANSI":
                report["ansi"] = True
            else:
                report["lines"] = int(value)
                if not 1 <= report["lines"] <= 255:
                    raise ModelError("LINES out of range")
        elif key == "SECTIONS":
            # p,l starts a field (major to minor); SKIP=, HEADER3=, TRAILER3= after it are
            # that field's.
            sections = []
            for part in _split_list(value):
                if re.fullmatch(r"\d+", part) and (not sections or "l" in sections[-1]):
                    sections.append({"p": int(part), "skip": None})
                elif re.fullmatch(r"\d+", part) and sections:
                    sections[-1]["l"] = int(part)
                else:
                    if not sections or "l" not in sections[-1]:
                        raise ModelError("a section operand before its field")
                    k, v = part.split("=", 1)
                    k = k.upper()
                    if k in sections[-1]:
                        raise ModelError(k + " twice for one section field")
                    if k == "SKIP":
                        sections[-1]["skip"] = "P" if v.upper() == "P" else int(v[:-1])
                        if sections[-1]["skip"] != "P" and not 0 <= sections[-1]["skip"] <= 255:
                            raise ModelError("SKIP= of more than 255 lines")
                        sections[-1]["SKIP"] = True
                    else:
                        sections[-1][k] = lines_of(v, record_length, k == "TRAILER3")
            if not sections or "l" not in sections[-1]:
                raise ModelError("a section field without its length")
            for section in sections:
                if section["p"] - 1 + section["l"] > record_length:
                    raise ModelError("a section field past the record")
            report["sections"] = sections
        else:
            report["flags"].add(key)
    if not report["ansi"]:
        taken = len(report.get("HEADER2", [])) + len(report.get("TRAILER2", []))
        if report["lines"] <= taken:
            raise ModelError("LINES leaves no line for data")
    return report


def render(report, records, data_lines, width):
    """The report's bytes for the records the OUTFIL received and their data lines."""
    flags = report["flags"]
    sections = report["sections"]
    blank_record = b" " * (len(records[0]) if records else 0)
    # Step 1: the lines between the report header and trailer, in order, as
    # (kind, line function or bytes, record shown, records taken so far).
    body = []
    taken = 0
    # The records of the open section of each field, major to minor.
    section_records = [[] for _ in sections]

    def key_of(level, record):
        p, l = sections[level]["p"], sections[level]["l"]
        return record[p - 1:p - 1 + l]

    def section_trailer(level, last):
        section = sections[level]
        stats = {"report": Scope(records[:taken]), "scope": Scope(section_records[level])}
        for line in section.get("TRAILER3", []):
            body.append(("section", line.render(records[taken - 1], stats, None, width),
                         records[taken - 1], taken))
        # The spacing follows the section's own trailer; none after the report's last.
        if not last and section["skip"] == "P":
            body.append(("newpage", None, None, taken))
        elif not last and isinstance(section["skip"], int):
            for _ in range(section["skip"]):
                body.append(("skip", b" " * width, records[taken - 1], taken))

    for k, record in enumerate(records):
        # A break of a field breaks every field after it (the minor ones).
        broken = None
        for level in range(len(sections)):
            if k == 0 or key_of(level, record) != key_of(level, records[k - 1]):
                broken = level
                break
        if broken is not None:
            if k:
                for level in reversed(range(broken, len(sections))):
                    section_trailer(level, False)
            for level in range(broken, len(sections)):
                section_records[level] = []
                stats = {"report": Scope(records[:taken]), "scope": Scope([])}
                for line in sections[level].get("HEADER3", []):
                    body.append(("section", line.render(record, stats, None, width), record, taken))
        taken += 1
        for level_records in section_records:
            level_records.append(record)
        if "NODETAIL" not in flags:
            body.append(("data", data_lines[k], record, taken))
    if records:
        for level in reversed(range(len(sections))):
            section_trailer(level, True)

    # Step 2: the pages.
    header2 = report.get("HEADER2", [])
    trailer2 = report.get("TRAILER2", [])
    per_page = None if report["ansi"] else report["lines"] - len(header2) - len(trailer2)
    out = []  # (control, bytes)

    def emit(control, data):
        out.append((control, data))

    first_record = records[0] if records else blank_record
    stats = {"report": Scope(records), "scope": Scope(records)}
    for i, line in enumerate(report.get("HEADER1", [])):
        emit("1" if i == 0 and "BLKCCH1" not in flags else " ", line.render(first_record, stats, None, width))

    pages = []  # each: list of body entries
    current = None
    for entry in body:
        kind = entry[0]
        if kind == "newpage":
            current = None
            continue
        if current is None or (per_page is not None and len(current) == per_page):
            if kind == "skip":
                current = None
                continue  # no blank lines at the top of a page
            current = []
            pages.append(current)
        current.append(entry)
    if not pages and (header2 or trailer2):
        pages.append([])

    for number, page in enumerate(pages, 1):
        shown_first = page[0][2] if page else blank_record
        after = page[-1][3] if page else taken
        on_page = [e[2] for e in page if e[0] == "data"]
        page_stats = {"report": Scope(records[:after]), "scope": Scope(on_page)}
        lines = []
        for line in header2:
            lines.append(line.render(shown_first, page_stats, number, width))
        lines += [e[1] for e in page]
        last = records[after - 1] if after else blank_record
        for line in trailer2:
            lines.append(line.render(last, page_stats, number, width))
        for i, data in enumerate(lines):
            control = "1" if i == 0 and not (number == 1 and "BLKCCH2" in flags and header2) else " "
            emit(control, data)

    last = records[-1] if records else blank_record
    for i, line in enumerate(report.get("TRAILER1", [])):
        emit("1" if i == 0 and "BLKCCT1" not in flags else " ", line.render(last, stats, None, width))

    if "REMOVECC" in flags:
        return b"".join(data for _c, data in out)
    return b"".join(c.encode() + data for c, data in out)



def parse_iftrail(text, record_length):
    """IFTRAIL=(HD=YES,TRLID=(cond),TRLUPD=(c:statistic,...)) of an OUTFIL."""
    parsed = {"hd": False, "trlid": None, "updates": []}
    for key, value in job_model.keywords(text.strip()[1:-1]):
        if key == "HD":
            parsed["hd"] = value.upper() == "YES"
        elif key == "TRLID":
            parsed["trlid"] = deck_model.parse_condition(value, None)
        elif key == "TRLUPD":
            for piece in _pieces(value):
                m = re.fullmatch(r"(\d+):(.*)", piece, re.S)
                if not m or m.group(2).upper().split("=")[0] not in STATISTICS:
                    raise ModelError("TRLUPD takes c:statistic")
                line = Line([m.group(2)], record_length, True)
                parsed["updates"].append((int(m.group(1)), line.items[0][1]))
    if parsed["trlid"] is None or not parsed["updates"]:
        raise ModelError("IFTRAIL needs TRLID and TRLUPD")
    return parsed


def split_iftrail(parsed, records):
    """(header or None, the records between, trailer or None)."""
    header = records[0] if parsed["hd"] and records else None
    rest = records[1:] if header is not None else records
    trailer = rest[-1] if rest and deck_model.evaluate(parsed["trlid"], rest[-1]) else None
    return header, rest[:-1] if trailer is not None else rest, trailer


def updated_trailer(parsed, trailer, kept):
    """The trailer with each TRLUPD field written over it: statistics of the kept records."""
    out = bytearray(trailer)
    stats = {"report": Scope(kept), "scope": Scope(kept)}
    for column, shown in parsed["updates"]:
        data = shown(trailer, stats, None)
        if column - 1 + len(data) > len(out):
            raise ModelError("a TRLUPD field past the trailer")
        out[column - 1:column - 1 + len(data)] = data
    return bytes(out)
