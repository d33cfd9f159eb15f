"""The reformatting vocabulary and the deck syntax, modelled from the dialect's documented
rules (not from the program): remarks and card columns, BUILD with columns, OVERLAY,
IFTHEN, SEQNUM, edit masks, TO=, arithmetic, FINDREP, CHANGE, TRAN, date constants, date
fields and date keys (date_model), OPTION COPY and XSUM. The stages themselves (conditions, keys, sums) come from job_model."""

import datetime
import functools
import os
import re
import time

import date_model
import job_model
from job_model import ModelError, quoted_step, split_top

# ---- deck syntax -------------------------------------------------------------------------

OPERAND_START = set("'(),=:&|+._")


def _can_begin_operand(text, i):
    c = text[i]
    if c.isalnum() or c in OPERAND_START:
        return True
    return c == "-" and i + 1 < len(text) and text[i + 1].isdigit()


def _line_text(line):
    line = line.rstrip("\r")
    if 72 < len(line) <= 80 and line[71] == " ":
        line = line[:72]  # a card: columns 73-80 are its sequence number
    return line


def deck_statements(text):
    """(name, operands without blanks) for each statement, remarks and cards removed."""
    out = []
    pending, open_, depth = "", False, 0
    for raw in text.split("\n"):
        line = _line_text(raw)
        if line.strip().startswith("*"):
            continue
        i, quote = 0, False
        while i < len(line):
            c = line[i]
            if quote:
                kept, i, quote = quoted_step(line, i)
                pending += kept
                continue
            if c in " \t":
                j = i
                while j < len(line) and line[j] in " \t":
                    j += 1
                if j == len(line):
                    break
                name, gap, operands = pending.partition(" ")
                if not pending:
                    pass  # blanks before a statement
                elif not gap:
                    pending += " "  # the blank after the statement's name
                elif operands:
                    last = operands[-1]
                    if last == ",":
                        if not _can_begin_operand(line, j):
                            break  # a remark after a comma: the statement goes on
                    elif depth == 0 and last not in "=(:" and line[j] not in ",=)":
                        break  # a remark after complete operands
                i = j
                continue
            if c == "'":
                quote = True
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
            pending += c
            i += 1
        if not pending.strip():
            pending = ""
            continue
        if pending.endswith(","):
            open_ = True
            continue
        name, _, rest = pending.partition(" ")
        out.append((name.upper(), _squeeze(rest)))
        pending, open_, depth = "", False, 0
    return out


def _squeeze(rest):
    """Blanks dropped outside constants; & and | spelt AND and OR."""
    def outside(m):
        if m.group(1):
            return m.group(1)
        return {"&": "AND", "|": "OR"}.get(m.group(0), "")
    return re.sub(r"([CcXxBb]?'(?:[^']|'')*')|\s+|&(?![A-Za-z])|\|", outside, rest)


# ---- conditions --------------------------------------------------------------------------

BIT_OPS = {"BO": "on", "ALL": "on", "BZ": "off", "NONE": "off", "BM": "mixed", "MIXED": "mixed",
           "BNO": "not on", "BNZ": "not off", "BNM": "not mixed"}


def parse_condition(text, default_format):
    """A condition with SS, constant lists, NUM and bit tests besides job_model's comparisons."""
    items = split_top(text[1:-1])
    nodes, i = [], 0
    while i < len(items):
        item = items[i]
        if item.startswith("("):
            nodes.append(parse_condition(item, default_format))
            i += 1
            continue
        if item.upper() in ("AND", "OR"):
            nodes.append(item.upper())
            i += 1
            continue
        p, l = int(items[i]), int(items[i + 1])
        i += 2
        fmt, ss = default_format, False
        if items[i].upper() in date_model.FORMATS:
            nodes.append(_date_comparison((p, l, items[i].upper()), items, i + 1, default_format))
            i += 3 if items[i + 2][:2].upper() == "Y'" else 4 + (items[i + 4].upper() in date_model.FORMATS)
            continue
        if default_format in date_model.FORMATS and items[i].upper() not in job_model.FORMATS:
            # FORMAT=Y2x: a field without a format is a date of that format
            nodes.append(_date_comparison((p, l, default_format), items, i, default_format))
            i += 2 if items[i + 1][:2].upper() == "Y'" else 3 + (items[i + 3].upper() in date_model.FORMATS)
            continue
        if items[i].upper() == "SS":
            ss, fmt = True, "CH"
            i += 1
        elif items[i].upper() in job_model.FORMATS:
            fmt = job_model.FORMATS[items[i].upper()]
            i += 1
        op = items[i].upper()
        if op not in ("EQ", "NE", "GT", "GE", "LT", "LE") and op not in BIT_OPS:
            raise ModelError("an unknown format or operator")
        i += 1
        right = items[i]
        if ss:
            nodes.append(("ss", (p, l), op, job_model.constant(right)[1]))
            i += 1
        elif op in BIT_OPS:
            nodes.append(("mask", (p, l), BIT_OPS[op], job_model.constant(right)[1].ljust(l, b"\0")))
            i += 1
        elif right.upper() == "NUM":
            nodes.append(("num", (p, l, fmt), op))
            i += 1
        elif right[:2].upper() == "B'":
            nodes.append(("bits", (p, l), op, right[2:-1]))
            i += 1
        elif right.startswith("("):
            constants = split_top(right[1:-1])
            parts = [("cmp", (p, l, fmt), op, job_model.constant(c)) for c in constants]
            nodes.append(("or" if op == "EQ" else "and", [("and", [n]) for n in parts]))
            i += 1
        elif i + 1 < len(items) and re.fullmatch(r"\d+", right) and re.fullmatch(r"\d+", items[i + 1]):
            p2, l2 = int(right), int(items[i + 1])
            i += 2
            fmt2 = default_format
            if i < len(items) and items[i].upper() in job_model.FORMATS:
                fmt2 = job_model.FORMATS[items[i].upper()]
                i += 1
            nodes.append(("cmp", (p, l, fmt), op, ("field", (p2, l2, fmt2))))
        elif right[:2].upper() == "Y'":
            raise ModelError("a Y'...' constant compares only with a date field")
        elif re.fullmatch(r"DATE[1-4].*", right, re.I):
            if date_constant(right) is None:
                raise ModelError("a malformed date constant")
            nodes.append(("cmp", (p, l, fmt), op, ("bytes", date_constant(right), b" ")))
            i += 1
        else:
            nodes.append(("cmp", (p, l, fmt), op, job_model.constant(right)))
            i += 1
    return job_model.grouped(nodes)


# The century window of the job being read (its OPTION CENTWIN= may come last).
JOB_WINDOW = date_model.Window()
# The character set date fields are read and written in (the rest of this model is ASCII).
DATE_CHARSET = job_model.ASCII


def _date_comparison(left, items, i, default_format):
    """("date", left, op, right): a date field against a Y'...' constant or a date field."""
    op = items[i].upper()
    if op not in ("EQ", "NE", "GT", "GE", "LT", "LE"):
        raise ModelError("a date comparison takes EQ to LE")
    right = items[i + 1]
    p, l, fmt = left
    window = JOB_WINDOW
    others = date_model.others(fmt, l)
    if right[:2].upper() == "Y'":
        m = re.fullmatch(r"[Yy]'([^']*)'([+-]\d+)?", right)
        if not m:
            raise ModelError("a malformed date constant")
        text = m.group(1).upper()
        offset = int(m.group(2) or 0)
        if m.group(2) and text not in ("DATE1", "DATE2", "DATE3"):
            raise ModelError("an offset after digits")
        return ("date", left, op, ("constant", (text, offset), window))
    if not right.isdigit() or i + 2 >= len(items) or not items[i + 2].isdigit():
        raise ModelError("a date field compares with a Y'...' constant or a date field")
    p2, l2 = int(right), int(items[i + 2])
    fmt2 = items[i + 3].upper() if i + 3 < len(items) else ""
    if fmt2 not in date_model.FORMATS and default_format in date_model.FORMATS:
        fmt2 = default_format
    if fmt2 not in date_model.FORMATS or date_model.others(fmt2, l2) != others:
        raise ModelError("date fields with different digits")
    return ("date", left, op, ("field", (p2, l2, fmt2), window))


def _order_keys(fields, default):
    """SORT or MERGE FIELDS=(p,l[,f],A|D,...) with date formats: the keys, a date key's
    format a function that gives its field's place in the ascending order of dates and
    special indicators (the order conditions use), its two-digit years in the job's window."""
    parts = job_model.split_top(fields[1:-1])
    keys, i = [], 0
    while i < len(parts):
        p, l = int(parts[i]), int(parts[i + 1])
        fmt = default
        i += 2
        if parts[i].upper() not in ("A", "D"):
            fmt = parts[i].upper()
            i += 1
        if i >= len(parts) or parts[i].upper() not in ("A", "D"):
            raise ModelError("a key takes A or D")
        if fmt in date_model.FORMATS:
            date_model.digit_count(fmt, l)  # a length the format has

            def fmt(data, name=fmt):
                return date_model.key(name, data, JOB_WINDOW, DATE_CHARSET)
        elif fmt in job_model.FORMATS:
            fmt = job_model.FORMATS[fmt]
        else:
            raise ModelError("a key without a format")
        keys.append((p, l, fmt, parts[i].upper() == "D"))
        i += 1
    return keys


def _evaluate_date(node, record):
    (p, l, fmt), op, right = node[1], node[2], node[3]
    window, charset = right[2], DATE_CHARSET
    a = date_model.key(fmt, record[p - 1:p - 1 + l], window, charset)
    if right[0] == "constant":
        b = date_model.constant_key(right[1], fmt, l, window, now())
    else:
        p2, l2, fmt2 = right[1]
        b = date_model.key(fmt2, record[p2 - 1:p2 - 1 + l2], window, charset)
    c = date_model.compare(a, b)
    return {"EQ": c == 0, "NE": c != 0, "GT": c > 0, "GE": c >= 0, "LT": c < 0, "LE": c <= 0}[op]


def evaluate(node, record):
    kind = node[0]
    if kind == "date":
        return _evaluate_date(node, record)
    # Every operand is evaluated: a field that holds no value is an error in every record.
    if kind == "or":
        return any([evaluate(n, record) for n in node[1]])
    if kind == "and":
        return all([evaluate(n, record) for n in node[1]])
    if kind == "cmp":
        return job_model.evaluate(node, record)
    if kind == "num":
        (p, l, fmt), op = node[1], node[2]
        try:
            job_model.value_of(fmt, record[p - 1:p - 1 + l])
            valid = True
        except ModelError:
            valid = False
        return valid == (op == "EQ")
    p, l = node[1]
    value = record[p - 1:p - 1 + l]
    if kind == "ss":
        found = (value in node[3]) if l < len(node[3]) else (node[3] in value)
        return found == (node[2] == "EQ")
    if kind == "bits":
        bits = "".join(format(b, "08b") for b in value)
        same = all(c == "." or c == b for c, b in zip(node[3], bits))
        return same == (node[2] == "EQ")
    mask = node[3]
    on = all(v & m == m for v, m in zip(value, mask))
    off = all(v & m == 0 for v, m in zip(value, mask))
    mixed = not on and not off
    return {"on": on, "off": off, "mixed": mixed, "not on": not on, "not off": not off,
            "not mixed": not mixed}[node[2]]


# ---- edit masks --------------------------------------------------------------------------

# The documented patterns, written out for 31 digits where they repeat, and their signs
# (leading +, leading -, trailing +, trailing -).
def _grouped(sep, decimals, dec_char, first="I"):
    ints = 31 - decimals
    body = ""
    for k in range(ints):
        left = ints - k
        body += "T" if left == 1 else first
        if sep and left > 1 and (left - 1) % 3 == 0:
            body += sep
    if decimals:
        body += dec_char + "T" * decimals
    return body


TRAIL = ("", "", " ", "-")
LEAD = (" ", "-", "", "")
PLUSMINUS = ("+", "-", "", "")
PAREN = (" ", "(", " ", ")")
MASKS = {
    "M0": ("" + _grouped("", 0, "") + "S", TRAIL),
    "M1": (_grouped("", 0, "", "T") + "S", TRAIL),
    "M2": (_grouped(",", 2, ".") + "S", TRAIL),
    "M3": (_grouped(",", 2, ".") + "S", ("", "", "  ", "CR")),
    "M4": ("S" + _grouped(",", 2, "."), PLUSMINUS),
    "M5": ("S" + _grouped(",", 2, ".") + "S", PAREN),
    "M6": ("III-TTT-TTTT", None),
    "M7": ("TTT-TT-TTTT", None),
    "M8": ("IT:TT:TT", None),
    "M9": ("IT/TT/TT", None),
    "M10": (_grouped("", 0, ""), None),
    "M11": (_grouped("", 0, "", "T"), None),
    "M12": ("S" + _grouped(",", 0, ""), LEAD),
    "M13": ("S" + _grouped(".", 0, ""), LEAD),
    "M14": ("S" + _grouped(" ", 0, "") + "S", PAREN),
    "M15": (_grouped(" ", 0, "") + "S", TRAIL),
    "M16": ("S" + _grouped(" ", 0, ""), LEAD),
    "M17": ("S" + _grouped("'", 0, ""), LEAD),
    "M18": ("S" + _grouped(",", 2, "."), LEAD),
    "M19": ("S" + _grouped(".", 2, ","), LEAD),
    "M20": ("S" + _grouped(" ", 2, ",") + "S", PAREN),
    "M21": (_grouped(" ", 2, ",") + "S", TRAIL),
    "M22": ("S" + _grouped(" ", 2, ","), LEAD),
    "M23": ("S" + _grouped("'", 2, "."), LEAD),
    "M24": ("S" + _grouped("'", 2, ","), LEAD),
    "M25": ("S" + _grouped("", 0, ""), LEAD),
    "M26": ("S" + _grouped("", 0, "", "T"), PLUSMINUS),
}


# The masks with two decimal places.
DECIMAL_MASKS = {"M2", "M3", "M4", "M5", "M18", "M19", "M20", "M21", "M22", "M23", "M24"}


def trimmed_mask(name, digits):
    """The pattern of a predefined mask for a value of `digits` digits: the rightmost part
    that holds that many digits (separators before it dropped), its signs kept."""
    pattern, signs = MASKS[name]
    if name in ("M6", "M7", "M8", "M9"):
        return pattern, ("", "", "", "")
    if signs is None:
        signs = ("", "", "", "")
    lead = pattern.startswith("S")
    trail = pattern.endswith("S")
    body = pattern[1 if lead else 0:len(pattern) - (1 if trail else 0)]
    need = max(digits, 3 if name in DECIMAL_MASKS else 1)
    count, start = 0, len(body)
    while count < need:
        start -= 1
        if body[start] in "IT":
            count += 1
    body = body[start:]
    return ("S" if lead else "") + body + ("S" if trail else ""), signs


def edit(pattern, signs, value):
    lead = pattern.startswith("S")
    trail = len(pattern) > 1 and pattern.endswith("S")
    body = pattern[1 if lead else 0:len(pattern) - (1 if trail else 0)]
    slots = sum(1 for c in body if c in "IT")
    digits = str(abs(value))
    if len(digits) > slots:
        raise ModelError("too many digits")
    digits = digits.rjust(slots, "0")
    shown, significant, k = [], False, 0
    for c in body:
        if c in "IT":
            d = digits[k]
            k += 1
            if c == "T" or d != "0":
                significant = True
            shown.append(d if significant else " ")
        else:
            shown.append(c if significant else " ")
    text = "".join(shown)
    negative = value < 0
    if lead:
        sign = signs[1] if negative else signs[0]
        first = len(text) - len(text.lstrip(" "))
        text = " " + text
        if sign:
            text = text[:first] + sign + text[first + 1:]
    if trail:
        width = max(len(signs[2]), len(signs[3]))
        text += (signs[3] if negative else signs[2]).ljust(width)
    return text.encode("latin-1")


def field_digits(fmt, length):
    if fmt == "PD":
        return 2 * length - 1
    if fmt in ("BI", "UINT"):
        return len(str(2 ** (8 * length) - 1))
    if fmt in ("FI", "INT"):
        return len(str(2 ** (8 * length - 1) - 1))
    return length


def convert(fmt, value, length):
    if fmt == "CSF":
        text = str(value)
        if len(text) > length:
            raise ModelError("does not fit")
        return text.rjust(length).encode()
    out = job_model.encode(fmt, length, value)
    if out is None:
        raise ModelError("does not fit")
    return out


def converted_length(fmt, digits):
    return {"PD": digits // 2 + 1, "BI": 8 if digits > 9 else 4, "FI": 8 if digits > 9 else 4,
            "CSF": digits + 1}.get(fmt, digits)


# ---- reformat items ----------------------------------------------------------------------

def now():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    seconds = int(epoch) if epoch is not None else int(time.time())
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)


def date_constant(word):
    m = re.fullmatch(r"(DATE[123])(?:\((.)\))?([+-]\d+)?|DATE4|&DATE|&TIME|TIME([123])(?:\((.)\))?|"
                     r"&?DATE(NS)?=\((.*)\)|&TIMENS=\(24\)|&TIME=\(24:\)", word, re.I)
    if not m:
        return None
    t = now()
    up = word.upper()
    if up == "DATE4":
        return t.strftime("%Y-%m-%d-%H.%M.%S").encode()
    if up == "&DATE":
        return t.strftime("%m/%d/%y").encode()
    if up in ("&TIME", "&TIME=(24:)"):
        return t.strftime("%H:%M:%S").encode()
    if up == "&TIMENS=(24)":
        return t.strftime("%H%M%S").encode()
    if m.group(4):
        sep = m.group(5) or ""
        parts = ["%02d" % t.hour, "%02d" % t.minute, "%02d" % t.second][:4 - int(m.group(4))]
        return sep.join(parts).encode()
    if m.group(7) is not None:
        form = m.group(7).upper()
        sep = "" if m.group(6) else form[3:]
        names = {"M": "%02d" % t.month, "D": "%02d" % t.day, "Y": "%02d" % (t.year % 100), "4": "%04d" % t.year}
        return sep.join(names[c] for c in form[:3]).encode()
    kind, sep, offset = m.group(1).upper(), m.group(2) or "", int(m.group(3) or 0)
    if kind == "DATE2":
        index = t.year * 12 + t.month - 1 + offset
        return ("%04d%s%02d" % (index // 12, sep, index % 12 + 1)).encode()
    d = t.date() + datetime.timedelta(days=offset)
    if kind == "DATE1":
        return ("%04d%s%02d%s%02d" % (d.year, sep, d.month, sep, d.day)).encode()
    return ("%04d%s%03d" % (d.year, sep, d.timetuple().tm_yday)).encode()


class Items:
    """A list of BUILD or OVERLAY items as callables over (record) -> bytes at a column."""

    def __init__(self, text, overlay):
        self.overlay = overlay
        self.items = []  # (column or None, length, function(record) -> bytes)
        self.reads = []  # (position, length) of every field an item reads
        parts = split_top(text[1:-1])
        i = 0
        while i < len(parts):
            part = parts[i]
            column = None
            m = re.fullmatch(r"(\d+):(.*)", part, re.S)
            if m:
                column, part = int(m.group(1)), m.group(2)
                parts[i] = part
            i, length, fn = self.item(part, parts, i)
            self.items.append((column, length, fn))

    def item(self, part, parts, i):
        m = re.fullmatch(r"(\d*)([CcXx]'.*'|[XxZz])", part, re.S)
        if m:
            n = int(m.group(1) or 1)
            body = m.group(2)
            unit = b" " if body.upper() == "X" else b"\0" if body.upper() == "Z" else job_model.constant(body)[1]
            data = unit * n
            return i + 1, len(data), lambda r, data=data: data
        if part.upper() == "SEQNUM":
            return self.seqnum(parts, i)
        data = date_constant(part)
        if data is not None:
            return i + 1, len(data), lambda r, data=data: data
        p, l = int(parts[i]), int(parts[i + 1])
        self.reads.append((p, l))
        i += 2
        if i + 1 < len(parts) and parts[i].upper() in date_model.FORMATS and date_model.is_arithmetic(parts[i + 1]):
            return self.date_arithmetic(p, l, parts, i)
        if i < len(parts) and parts[i].upper() in date_model.FORMATS:
            how, _, value = parts[i + 1].partition("=") if i + 1 < len(parts) else ("", "", "")
            converted = how.upper() in ("TOJUL", "TOGREG", "WEEKDAY", "DT", "DTNS") and value
            width, write = date_model.conversion(parts[i].upper(), l, how.upper() if converted else None, value)
            window = JOB_WINDOW
            return i + (2 if converted else 1), width, \
                lambda r, p=p, l=l: write(r[p - 1:p - 1 + l], window, DATE_CHARSET)
        if i < len(parts) and parts[i].upper() in date_model.SMF_DIGITS:
            return self.numeric(p, l, parts[i].upper(), parts, i + 1)
        if i < len(parts) and parts[i].upper() in job_model.FORMATS:
            return self.numeric(p, l, job_model.FORMATS[parts[i].upper()], parts, i + 1)
        if i < len(parts) and parts[i].upper().startswith("TRAN="):
            upper = parts[i].upper() == "TRAN=LTOU"
            fn = (lambda r, p=p, l=l: r[p - 1:p - 1 + l].upper()) if upper else \
                (lambda r, p=p, l=l: r[p - 1:p - 1 + l].lower())
            return i + 1, l, fn
        if i < len(parts) and parts[i].upper().startswith("CHANGE="):
            return self.change(p, l, parts, i)
        return i, l, lambda r, p=p, l=l: r[p - 1:p - 1 + l]

    def date_arithmetic(self, p, l, parts, i):
        """p,m,Yxx,ADDDAYS,+n (and the like) [,TOJUL= | ,TOGREG=]: without either, the new
        date in the field's own format."""
        fmt, word = parts[i].upper(), parts[i + 1].upper()
        i += 2
        if word == "DATEDIFF":
            p2, l2, fmt2 = int(parts[i]), int(parts[i + 1]), parts[i + 2].upper()
            if fmt2 not in date_model.FORMATS:
                raise ModelError("DATEDIFF counts from a date field")
            self.reads.append((p2, l2))
            width, write = date_model.difference(fmt, l, fmt2, l2)
            window = JOB_WINDOW
            return i + 3, width, lambda r, p=p, l=l: write(r[p - 1:p - 1 + l], r[p2 - 1:p2 - 1 + l2], window,
                                                             DATE_CHARSET)
        amount = 0
        if word in date_model.COUNTED:
            if i >= len(parts) or not re.fullmatch(r"[+-]?\d{1,7}", parts[i]):
                raise ModelError("a date arithmetic count")
            amount = int(parts[i])
            i += 1
        moved = date_model.shift(word, amount)
        how, _, value = parts[i].partition("=") if i < len(parts) else ("", "", "")
        if how.upper() in ("TOJUL", "TOGREG") and value:
            i += 1
        elif how.upper() in ("WEEKDAY", "DT", "DTNS"):
            raise ModelError("date arithmetic writes with TOJUL= or TOGREG=")
        else:
            how = "TOJUL" if date_model.others(fmt, l) == 3 else "TOGREG"
            value = fmt
        width, write = date_model.conversion(fmt, l, how.upper(), value, moved)
        window = JOB_WINDOW
        return i, width, lambda r, p=p, l=l: write(r[p - 1:p - 1 + l], window, DATE_CHARSET)

    def seqnum(self, parts, i):
        length, fmt = int(parts[i + 1]), job_model.FORMATS[parts[i + 2].upper()]
        i += 3
        start, incr, restart = 1, 1, None
        while i < len(parts) and parts[i].upper().split("=")[0] in ("START", "INCR", "RESTART"):
            key, value = parts[i].split("=", 1)
            if key.upper() == "START":
                start = int(value)
            elif key.upper() == "INCR":
                incr = int(value)
            else:
                rp, rl = value[1:-1].split(",")
                restart = (int(rp), int(rl))
                self.reads.append(restart)
            i += 1
        state = {"next": None, "key": None}

        def fn(record):
            if restart:
                key = record[restart[0] - 1:restart[0] - 1 + restart[1]]
                if key != state["key"]:
                    state["next"], state["key"] = start, key
            if state["next"] is None:
                state["next"] = start
            value = state["next"]
            state["next"] += incr
            return convert(fmt, value, length)
        return i, length, fn

    def numeric(self, p, l, fmt, parts, i):
        terms = [("field", (p, l, fmt))]
        ops = []
        mask = pattern = to = length = None
        signs = [None] * 4
        while i < len(parts):
            word = parts[i].upper()
            if word in ("ADD", "SUB", "MUL", "DIV", "MOD", "MIN", "MAX"):
                ops.append(word)
                nxt = parts[i + 1]
                if re.fullmatch(r"[+-]\d+", nxt):
                    terms.append(("const", int(nxt)))
                    i += 2
                else:
                    terms.append(("field", (int(parts[i + 1]), int(parts[i + 2]),
                                            job_model.FORMATS[parts[i + 3].upper()])))
                    self.reads.append((int(parts[i + 1]), int(parts[i + 2])))
                    i += 4
            elif re.fullmatch(r"M\d+", word):
                mask = word
                i += 1
            elif word.startswith("EDIT="):
                pattern = parts[i][6:-1]
                i += 1
            elif word.startswith("SIGNS="):
                given = parts[i][7:-1].split(",")
                for k, s in enumerate(given):
                    s = s.strip("'")
                    signs[k] = s if s else None
                i += 1
            elif word.startswith("LENGTH="):
                length = int(word[7:])
                i += 1
            elif word.startswith("TO="):
                to = job_model.FORMATS[word[3:]]
                i += 1
            else:
                break
        smf = fmt in date_model.SMF_DIGITS
        if smf and (ops or l != 4):
            raise ModelError("a system-record date or time is 4 bytes and takes no arithmetic")
        digits = date_model.SMF_DIGITS[fmt] if smf else field_digits(fmt, l) if not ops else 15

        def operand(term, record):
            kind, v = term
            if kind == "const":
                return v
            q, n, f = v
            if f in date_model.SMF_DIGITS:
                return date_model.smf_value(f, record[q - 1:q - 1 + n])
            x = job_model.value_of(f, record[q - 1:q - 1 + n])
            if x != int(x):
                raise ModelError("not a whole number")
            return int(x)

        def value_of(record):
            values = [operand(t, record) for t in terms]
            # MUL, DIV, MOD, MIN and MAX first, then ADD and SUB, each left to right
            vals, rest = [values[0]], []
            for op, v in zip(ops, values[1:]):
                if op in ("ADD", "SUB"):
                    rest.append(op)
                    vals.append(v)
                    continue
                a = vals[-1]
                if op in ("DIV", "MOD") and v == 0:
                    raise ModelError("division by zero")
                q = abs(a) // abs(v) * (1 if (a < 0) == (v < 0) else -1) if v else 0
                vals[-1] = {"MUL": a * v, "DIV": q, "MOD": a - q * v, "MIN": min(a, v), "MAX": max(a, v)}[op]
            total = vals[0]
            for op, v in zip(rest, vals[1:]):
                total = total + v if op == "ADD" else total - v
            return total

        if to:
            size = length or converted_length(to, digits)
            return i, size, lambda r: convert(to, value_of(r), size)
        if pattern:
            defaults = (" ", "-", " ", "-")
            chosen = tuple(signs[k] if signs[k] is not None else defaults[k] for k in range(4))
            pat, sg = pattern, chosen
        else:
            pat, sg = trimmed_mask(mask or ("M11" if smf else "M0"), min(digits, 31))
            sg = tuple(signs[k] if signs[k] is not None else sg[k] for k in range(4))
        width = len(edit(pat, sg, 0))
        size = length or width

        def fn(record):
            text = edit(pat, sg, value_of(record))
            if size >= len(text):
                return text.rjust(size)
            if text[:len(text) - size].strip(b" "):
                raise ModelError("longer than LENGTH")
            return text[len(text) - size:]
        return i, size, fn

    def change(self, p, l, parts, i):
        inner = split_top(parts[i][8:-1])
        width = int(inner[0])
        pairs, k = [], 1
        while k < len(inner):
            find = job_model.constant(inner[k])[1]
            if re.fullmatch(r"\d+", inner[k + 1]):
                q, n = int(inner[k + 1]), int(inner[k + 2])
                self.reads.append((q, n))
                pairs.append((find, ("field", q, n)))
                k += 3
            else:
                kind, data, pad = job_model.constant(inner[k + 1])
                pairs.append((find, ("bytes", data.ljust(width, pad))))
                k += 2
        i += 1
        nomatch = None
        if i < len(parts) and parts[i].upper().startswith("NOMATCH="):
            inner = split_top(parts[i][9:-1])
            if len(inner) == 2:
                nomatch = ("field", int(inner[0]), int(inner[1]))
                self.reads.append((int(inner[0]), int(inner[1])))
            else:
                kind, data, pad = job_model.constant(inner[0])
                nomatch = ("bytes", data.ljust(width, pad))
            i += 1

        def fn(record):
            value = record[p - 1:p - 1 + l]
            chosen = next((s for f, s in pairs if f == value), nomatch)
            if chosen is None:
                raise ModelError("no match")
            if chosen[0] == "bytes":
                return chosen[1]
            return record[chosen[1] - 1:chosen[1] - 1 + chosen[2]].ljust(width, b" ")
        return i, width, fn

    def length(self, input_length):
        for p, l in self.reads:
            if p - 1 + l > input_length:
                raise ModelError("a field past the end of the record")
        position, end = 0, 0
        for column, length, _ in self.items:
            if column is not None:
                if not self.overlay and column - 1 < position:
                    raise ModelError("a column before the end of the item before it")
                position = column - 1
            position += length
            end = max(end, position)
        return max(end, input_length) if self.overlay else end

    def apply(self, record):
        out = bytearray(record) if self.overlay else bytearray()
        position = 0
        for column, length, fn in self.items:
            if column is not None:
                position = column - 1
            data = fn(record)
            assert len(data) == length
            if len(out) < position:
                out += b" " * (position - len(out))
            out[position:position + length] = data
            position += length
        return bytes(out)


class FindReplace:
    def __init__(self, text):
        self.pairs, self.start, self.end, self.most = [], 1, None, None
        ins, out = [], None
        for part in split_top(text[1:-1]):
            key, _, value = part.partition("=")
            key = key.upper()
            if key == "IN":
                ins = [job_model.constant(c)[1] for c in split_top(value[1:-1])] if value.startswith("(") \
                    else [job_model.constant(value)[1]]
            elif key == "OUT":
                out = job_model.constant(value)[1]
            elif key == "INOUT":
                items = [job_model.constant(c)[1] for c in split_top(value[1:-1])]
                self.pairs += list(zip(items[0::2], items[1::2]))
            elif key == "STARTPOS":
                self.start = int(value)
            elif key == "ENDPOS":
                self.end = int(value)
            elif key == "DO":
                self.most = int(value)
        self.pairs += [(i, out) for i in ins]

    def length(self, input_length):
        return input_length

    def apply(self, record):
        end = len(record) if self.end is None else min(self.end, len(record))
        out, i, done = b"", 0, 0
        while i < len(record):
            hit = None
            if i >= self.start - 1 and (self.most is None or done < self.most):
                hit = next(((f, t) for f, t in self.pairs if i + len(f) <= end and record[i:i + len(f)] == f), None)
            if hit is None:
                out += record[i:i + 1]
                i += 1
            else:
                out += hit[1]
                i += len(hit[0])
                done += 1
        return out[:len(record)].ljust(len(record), b" ")


def reformat_of(key, value):
    key = key.upper()
    if key in ("FIELDS", "BUILD", "OUTREC"):
        return Items(value, False)
    if key == "OVERLAY":
        return Items(value, True)
    if key == "FINDREP":
        return FindReplace(value)
    return None


def _check_condition(node, length):
    if node[0] in ("or", "and"):
        for n in node[1]:
            _check_condition(n, length)
        return
    # ("cmp", field, op, right), ("ss", (p, l), op, bytes), ("num", field, op), ("bits", ...)
    p, l = node[1][0], node[1][1]
    right = node[3] if len(node) > 3 else None
    beyond = isinstance(right, tuple) and right[0] == "field" and right[1][0] - 1 + right[1][1] > length
    if p - 1 + l > length or beyond:
        raise ModelError("a condition field past the end of the record")


class Reformat:
    """INREC, OUTREC or an OUTFIL's reformat: one BUILD/OVERLAY/FINDREP, or IFTHEN clauses."""

    def __init__(self, operands, input_length):
        self.plain = None
        self.clauses = []  # (when, condition, reformat, hit_next, input length)
        self.outlen = None
        for key, value in operands:
            if key == "IFTHEN":
                self.clauses.append(self.clause(value))
            elif key == "IFOUTLEN":
                self.outlen = int(value)
            else:
                r = reformat_of(key, value)
                if r is not None:
                    self.plain = r
        self.input_length = input_length
        self.layout()

    def clause(self, text):
        when, condition, reformat, hit = None, None, None, False
        for part in split_top(text[1:-1]):
            key, _, value = part.partition("=")
            key = key.upper()
            if key == "WHEN":
                when = value.upper() if value.upper() in ("INIT", "NONE") else "COND"
                if when == "COND":
                    condition = parse_condition(value, None)
            elif key == "HIT":
                hit = True
            else:
                reformat = reformat_of(key, value)
        return [when, condition, reformat, hit, 0]

    def layout(self):
        if self.plain:
            self.length = self.plain.length(self.input_length)
            return
        length = after_init = self.input_length
        longest, none = 0, False
        for c in self.clauses:
            c[4] = length
            if c[1] is not None:
                _check_condition(c[1], length)
            built = c[2].length(length)
            if c[0] == "INIT":
                length = after_init = built
            else:
                longest = max(longest, built)
                if c[3]:
                    length = max(length, built)
            none = none or c[0] == "NONE"
        if not none:
            longest = max(longest, after_init)
        self.length = self.outlen or max(longest, after_init)

    def apply(self, record):
        if self.plain:
            return self.plain.apply(record)
        taken = False
        for when, condition, reformat, hit, needed in self.clauses:
            if when == "NONE" and taken:
                break
            record = record.ljust(needed, b" ")
            if when == "COND":
                if not evaluate(condition, record):
                    continue
                taken = True
            record = reformat.apply(record)
            if when == "COND" and not hit:
                break
        return record[:self.length].ljust(self.length, b" ")


# ---- jobs --------------------------------------------------------------------------------

def parse_job(texts, length):
    """job_model's job, with the reformats as Reformat objects and the deck's options."""
    canonical = []
    reformats = {}
    copy_option = False
    xsum = False
    outfil_builds = []
    select = None
    outfil_selects = []
    outfil_ranges = []
    nullofl = "RC0"
    global JOB_WINDOW
    JOB_WINDOW = date_model.Window()
    centwin = None
    order_keys = None
    for text in texts:
        for name, operands in deck_statements(text):
            kws = job_model.keywords(operands)
            if name in ("INREC", "OUTREC"):
                reformats[name.lower()] = kws
                continue
            if name == "OPTION":
                kept = []
                for key, value in kws:
                    if key == "COPY":
                        copy_option = True
                    elif key in ("SKIPREC", "STOPAFT"):
                        kept.append(key + "=" + value)
                    elif key == "NULLOFL":
                        nullofl = value.upper()
                    elif key == "CENTWIN":
                        centwin = int(value)
                if kept:
                    canonical.append("OPTION " + ",".join(kept))
                continue
            if name in ("SORT", "MERGE"):
                kept = [k + ("=" + v if v is not None else "") for k, v in kws
                        if k in ("FIELDS", "FORMAT")]
                d = dict(kws)
                named = (d.get("FORMAT") or "").upper()
                dated = named in date_model.FORMATS or any(
                    part.upper() in date_model.FORMATS for part in job_model.split_top(d["FIELDS"][1:-1]))
                if d["FIELDS"].upper() != "COPY" and dated:
                    order_keys = _order_keys(d["FIELDS"], named or None)
                    kept = ["FIELDS=(1,1,CH,A)"]  # the order; its keys are order_keys
                for k, v in kws:
                    if k in ("SKIPREC", "STOPAFT"):
                        canonical.append("OPTION %s=%s" % (k, v))
                canonical.append(name + " " + ",".join(kept))
                continue
            if name == "SUM":
                xsum = xsum or any(k == "XSUM" for k, _ in kws)
                kept = [k + ("=" + v if v is not None else "") for k, v in kws if k != "XSUM"]
                canonical.append("SUM " + ",".join(kept))
                continue
            if name == "OUTFIL":
                kept, build, chosen = [], [], None
                # The records it receives, from 1: STARTREC to ENDREC; of those, SAMPLE
                # keeps the first m of every n; ACCEPT stops after that many were written.
                ranges = {"start": 1, "end": None, "every": 1, "take": 1, "accept": None,
                          "split": None}
                named = False
                for k, v in kws:
                    if k in ("INCLUDE", "OMIT"):
                        chosen = (k == "OMIT", parse_condition(v, None))
                    elif k in ("FNAMES", "SAVE"):
                        named = named or k == "FNAMES"
                        kept.append(k + ("=" + v if v is not None else ""))
                    elif k == "FILES":
                        named = True
                        files = v.strip("()").split(",")
                        kept.append("FNAMES=(%s)" % ",".join("SORTOF" + f.strip().upper() for f in files))
                    elif k == "STARTREC":
                        ranges["start"] = int(v)
                    elif k == "ENDREC":
                        ranges["end"] = int(v)
                    elif k == "SAMPLE":
                        parts = [int(x) for x in v.strip("()").split(",")]
                        ranges["every"] = parts[0]
                        ranges["take"] = parts[1] if len(parts) > 1 else 1
                    elif k == "ACCEPT":
                        ranges["accept"] = None if v.upper() == "ALL" else int(v)
                    elif k == "SPLIT":
                        ranges["split"] = ("by", 1)
                    elif k == "SPLITBY":
                        ranges["split"] = ("by", int(v))
                    elif k == "SPLIT1R":
                        ranges["split"] = ("1r", int(v))
                    else:
                        build.append((k, v))
                if not named:
                    kept.append("FNAMES=SORTOUT")
                outfil_builds.append(build)
                outfil_selects.append(chosen)
                outfil_ranges.append(ranges)
                canonical.append("OUTFIL " + ",".join(kept))
                continue
            if name in ("INCLUDE", "OMIT"):
                d = dict(kws)
                named = (d.get("FORMAT") or "").upper()
                default = named if named in date_model.FORMATS else job_model.FORMATS.get(named)
                select = (name == "OMIT", parse_condition(d["COND"], default))
                continue
            canonical.append(name + " " + operands)
    if centwin is not None:
        JOB_WINDOW.set(centwin, now().year)
    job = job_model.parse_job(canonical)
    if order_keys is not None:
        job["keys"] = order_keys
    job["select"] = select
    job["copy_option"] = copy_option
    job["xsum"] = xsum
    job["reformats"] = reformats
    job["outfil_builds"] = outfil_builds
    for outfil, chosen, ranges in zip(job["outfils"], outfil_selects, outfil_ranges):
        outfil["select"] = chosen
        outfil.update(ranges)
    job["nullofl"] = nullofl
    return job


def run(job, inputs, length, command, options):
    """As job_model.run, with the reformatting vocabulary: {'main', 'duplicates', NAME}."""
    inrec = Reformat(job["reformats"]["inrec"], length) if "inrec" in job["reformats"] else None
    sort_length = inrec.length if inrec else length
    keys = job["keys"] or options.get("keys", [])
    order = "COPY" if job["copy_option"] else (job["order"] or command.upper())
    if not keys:
        keys = [(1, sort_length, "CH", False)]
    if order != "COPY" and any(p - 1 + l > sort_length for p, l, _f, _d in keys):
        raise ModelError("a key past the end of the record being sorted")
    skip = options.get("skip", job["skip"])
    stop = options.get("stop", job["stop"])
    staged, kept, skipped = [], 0, 0
    compare = job_model.key_compare(keys)
    for data in inputs:
        previous = None
        for k in range(0, len(data), length):
            record = data[k:k + length]
            if stop is not None and kept == stop:
                break
            if skipped < skip:
                skipped += 1
                continue
            if job["select"]:
                omit, condition = job["select"]
                if evaluate(condition, record) == omit:
                    continue
            kept += 1
            new = inrec.apply(record) if inrec else record
            if order != "COPY":  # every key of every record is read, whether it decides or not
                for p, l, fmt, _descending in keys:
                    if callable(fmt):
                        fmt(job_model.field(new, p, l))
            if order == "MERGE" and previous is not None and compare(previous, new) > 0:
                raise ModelError("out of order")
            previous = new
            staged.append(new)
    if order in ("SORT", "MERGE"):
        staged.sort(key=functools.cmp_to_key(compare))
    sum_fields = job["sum"] if job["sum"] is not None else ([] if options.get("unique") else None)
    emitted, duplicates = [], []
    if sum_fields is None:
        emitted = staged
    else:
        current = None
        for record in staged:
            if current is not None and compare(current, record) == 0:
                new = bytearray(current)
                for p, l, fmt in sum_fields:
                    total = job_model.encode(fmt, l, job_model.value_of(fmt, job_model.field(current, p, l)) +
                                             job_model.value_of(fmt, job_model.field(record, p, l)))
                    if total is None:
                        raise ModelError("overflow: not modelled here")
                    new[p - 1:p - 1 + l] = total
                current = bytes(new)
                duplicates.append(record)
                continue
            if current is not None:
                emitted.append(current)
            current = record
        if current is not None:
            emitted.append(current)
    if "outrec" in job["reformats"]:
        outrec = Reformat(job["reformats"]["outrec"], sort_length)
        emitted = [outrec.apply(r) for r in emitted]
        out_length = outrec.length
    else:
        out_length = sort_length
    outputs = {"main": b"".join(emitted), "duplicates": b"".join(duplicates)}
    if job["xsum"]:
        outputs["SORTXSUM"] = outputs["duplicates"]
    builds = [Reformat(b, out_length) if b else None for b in job["outfil_builds"]]
    for outfil in job["outfils"]:
        if outfil["select"]:
            _check_condition(outfil["select"][1], out_length)
        for name in outfil["names"]:
            outputs[name] = b""
    written = [0] * len(job["outfils"])
    counts = {}

    def in_range(outfil, number):
        if number < outfil["start"] or (outfil["end"] is not None and number > outfil["end"]):
            return False
        if (number - outfil["start"]) % outfil["every"] >= outfil["take"]:
            return False
        return True

    def write(i, record):
        outfil, build = job["outfils"][i], builds[i]
        if outfil["accept"] is not None and written[i] >= outfil["accept"]:
            return False
        names = outfil["names"]
        if outfil["split"] is None:
            chosen = names
        else:
            how, n = outfil["split"]
            turn = written[i] // n
            chosen = [names[turn % len(names)] if how == "by" else names[min(turn, len(names) - 1)]]
        written[i] += 1
        for name in chosen:
            outputs[name] += build.apply(record) if build else record
            counts[name] = counts.get(name, 0) + 1
        return True

    for number, record in enumerate(emitted, 1):
        taken = False
        for i, outfil in enumerate(job["outfils"]):
            if outfil["save"] or not in_range(outfil, number):
                continue
            if outfil["select"]:
                omit, condition = outfil["select"]
                if evaluate(condition, record) == omit:
                    continue
            taken = write(i, record) or taken
        if not taken:
            for i, outfil in enumerate(job["outfils"]):
                if outfil["save"] and in_range(outfil, number):
                    write(i, record)
    if "SORTOUT" in outputs:
        outputs["main"] = outputs["SORTOUT"]
    empty = [name for outfil in job["outfils"] for name in outfil["names"] if not counts.get(name)]
    if empty and job["nullofl"] == "RC16":
        raise ModelError("an OUTFIL output received no record")
    outputs["status"] = 4 if empty and job["nullofl"] == "RC4" else 0
    return outputs
