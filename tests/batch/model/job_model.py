"""An independent model of fixrec's batch step: reads the control statements and computes
the bytes every output must hold, written from the rules of the dialect, not from the
program's code."""

import functools
import math
import re
import struct
from fractions import Fraction

import altseq_model
from charset_model import ASCII, zoned_like


class ModelError(Exception):
    pass


# ---- numeric fields ----------------------------------------------------------------------

def packed(data):
    nibbles = []
    for b in data:
        nibbles += [b >> 4, b & 15]
    digits, sign = nibbles[:-1], nibbles[-1]
    if any(d > 9 for d in digits) or sign < 10:
        raise ModelError("bad packed")
    value = int("".join(map(str, digits)))
    return -value if sign in (0xB, 0xD) else value


def zoned(data):
    value = 0
    for b in data[:-1]:
        if b >> 4 not in (3, 15) or b & 15 > 9:
            raise ModelError("bad zoned")
        value = value * 10 + (b & 15)
    last = data[-1]
    if last >> 4 in (3, 15, 12) and last & 15 <= 9:
        digit, negative = last & 15, False
    elif last >> 4 in (7, 13) and last & 15 <= 9:
        digit, negative = last & 15, True
    elif last in b"{}":
        digit, negative = 0, last == ord("}")
    elif ord("A") <= last <= ord("I"):
        digit, negative = last - ord("A") + 1, False
    elif ord("J") <= last <= ord("R"):
        digit, negative = last - ord("J") + 1, True
    else:
        raise ModelError("bad zoned")
    value = value * 10 + digit
    return -value if negative else value


def decimal_text(data):
    from decimal import Decimal
    from fractions import Fraction
    text = data.decode("latin-1").strip(" ")
    if text == "":
        return Fraction(0)
    m = re.fullmatch(r"([+-]?)([0-9]*\.?[0-9]*)", text) or \
        re.fullmatch(r"()([0-9]*\.?[0-9]*)([+-])", text)
    if not m or not re.search(r"[0-9]", m.group(2)):
        raise ModelError("bad decimal text")
    sign = m.group(1) or (m.group(3) if m.lastindex == 3 else "")
    value = Fraction(Decimal(m.group(2)))
    return -value if sign == "-" else value


FLOAT_CODES = {2: "e", 4: "f", 8: "d"}


def float_of(fmt, data):
    """An IEEE float of 2, 4 or 8 bytes as a Python float (exact: every one fits a double)."""
    return struct.unpack(("<" if fmt == "FLOAT" else ">") + FLOAT_CODES[len(data)], data)[0]


def value_of(fmt, data, charset=ASCII):
    if fmt in ("FLOAT", "FLOAT-BE"):
        return float_of(fmt, data)
    if fmt == "TIME":
        return int.from_bytes(data, "little", signed=True)
    if fmt == "BI":
        return int.from_bytes(data, "big")
    if fmt == "FI":
        return int.from_bytes(data, "big", signed=True)
    if fmt == "UINT":
        return int.from_bytes(data, "little")
    if fmt == "INT":
        return int.from_bytes(data, "little", signed=True)
    if fmt == "PD":
        return packed(data)
    if fmt == "ZD":
        return zoned(data)
    if fmt == "CSF":
        return decimal_text(charset.numeric_ascii(data))
    raise ModelError("not numeric: " + fmt)


def encode(fmt, length, value):
    """The field's bytes for value, or None when it does not fit."""
    if fmt in ("FLOAT", "FLOAT-BE"):
        if math.isnan(value):
            value = float("nan")  # every NaN total is written as the positive quiet one
        try:  # rounded to the nearest of the width; past its largest finite number: None
            return struct.pack(("<" if fmt == "FLOAT" else ">") + FLOAT_CODES[length], value)
        except OverflowError:
            return None
    if fmt in ("BI", "UINT"):
        if value < 0 or value >= 1 << (8 * length):
            return None
        return value.to_bytes(length, "big" if fmt == "BI" else "little")
    if fmt in ("FI", "INT"):
        if not -(1 << (8 * length - 1)) <= value < 1 << (8 * length - 1):
            return None
        return value.to_bytes(length, "big" if fmt == "FI" else "little", signed=True)
    if fmt == "PD":
        digits = str(abs(value))
        if len(digits) > 2 * length - 1:
            return None
        nibbles = [int(d) for d in digits.rjust(2 * length - 1, "0")] + [0xD if value < 0 else 0xC]
        return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))
    if fmt == "ZD":
        digits = str(abs(value))
        if len(digits) > length:
            return None
        out = bytearray(digits.rjust(length, "0").encode())
        if value < 0:
            out[-1] = 0x70 | (out[-1] & 15)
        return bytes(out)
    raise ModelError("cannot encode " + fmt)


FORMATS = {"CH": "CH", "AC": "CH", "CHAR": "CH", "BI": "BI", "UINT-BE": "BI", "FI": "FI",
           "INT-BE": "FI", "PD": "PD", "PACKED": "PD", "ZD": "ZD", "ZONED": "ZD",
           "CSF": "CSF", "FS": "CSF", "DECIMAL": "CSF", "UINT": "UINT", "INT": "INT",
           "FLOAT": "FLOAT", "FLOAT-BE": "FLOAT-BE", "TIME": "TIME", "AQ": "AQ"}


def ranked(fmt, data, charset=ASCII):
    """A numeric field's place in the order of values: -infinity, the numbers by exact
    value, +infinity, then NaN and the most negative time (which are all equal)."""
    value = value_of(fmt, data, charset)
    if isinstance(value, float):
        if math.isnan(value):
            return (3, 0)
        if math.isinf(value):
            return (0 if value < 0 else 2, 0)
    if fmt == "TIME" and value == -(1 << 63):
        return (3, 0)
    return (1, Fraction(value))


# ---- statements --------------------------------------------------------------------------

def statements(text):
    """(name, operands without blanks) for each statement of a control text."""
    out, pending = [], ""
    for line in text.split("\n"):
        if line.strip().startswith("*"):
            continue
        if not line.strip():
            continue
        pending += line.strip()
        if pending.endswith(","):
            continue
        name, _, rest = pending.partition(" ")
        squeezed = re.sub(r"('(?:[^']|'')*')|\s+", lambda m: m.group(1) or "", rest)
        out.append((name.upper(), squeezed))
        pending = ""
    return out


def quoted_step(text, i):
    """Inside a quoted constant, at text[i]: the characters it keeps, the next index and
    whether the constant goes on (a doubled quote stands for one quote)."""
    if text[i] != "'":
        return text[i], i + 1, True
    if i + 1 < len(text) and text[i + 1] == "'":
        return "''", i + 2, True
    return "'", i + 1, False


def split_top(text):
    """Splits at commas outside quotes and parentheses."""
    parts, depth, quote, cur = [], 0, False, ""
    i = 0
    while i < len(text):
        c = text[i]
        if quote:
            kept, i, quote = quoted_step(text, i)
            cur += kept
            continue
        if c == "'":
            quote = True
            cur += c
        elif c == "(":
            depth += 1
            cur += c
        elif c == ")":
            depth -= 1
            cur += c
        elif c == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    parts.append(cur)
    return parts


def keywords(operands):
    """KEY=VALUE or bare words at the top level, upper-cased keys."""
    result = []
    for part in split_top(operands):
        key, eq, value = part.partition("=")
        result.append((key.upper(), value if eq else None))
    return result


def constant(token, charset=ASCII):
    if token[:2].upper() == "C'":
        return ("bytes", charset.text(token[2:-1].replace("''", "'")), charset.blank)
    if token[:2].upper() == "X'":
        return ("bytes", bytes.fromhex(token[2:-1]), b"\0")
    return ("number", int(token), None)


def parse_condition(text, default_format, charset=ASCII):
    """A condition: nested lists of ('cmp', ...) joined by 'AND'/'OR' (AND binds tighter)."""
    items = split_top(text[1:-1])
    nodes, i = [], 0
    while i < len(items):
        item = items[i]
        if item.startswith("("):
            nodes.append(parse_condition(item, default_format, charset))
            i += 1
        elif item.upper() in ("AND", "OR"):
            nodes.append(item.upper())
            i += 1
        else:
            p, l = int(items[i]), int(items[i + 1])
            i += 2
            fmt = default_format
            if items[i].upper() in FORMATS:
                fmt = FORMATS[items[i].upper()]
                i += 1
            op = items[i].upper()
            i += 1
            if i + 1 < len(items) and re.fullmatch(r"\d+", items[i]) and re.fullmatch(r"\d+", items[i + 1]):
                p2, l2 = int(items[i]), int(items[i + 1])
                i += 2
                fmt2 = default_format
                if i < len(items) and items[i].upper() in FORMATS:
                    fmt2 = FORMATS[items[i].upper()]
                    i += 1
                nodes.append(("cmp", (p, l, fmt), op, ("field", (p2, l2, fmt2))))
            else:
                nodes.append(("cmp", (p, l, fmt), op, constant(items[i], charset)))
                i += 1
    return grouped(nodes)


def grouped(nodes):
    """The comparisons between AND and OR words as ("or", [("and", [...]), ...]): AND binds
    closer than OR."""
    ors, ands = [], []
    for node in nodes:
        if node == "OR":
            ors.append(("and", ands))
            ands = []
        elif node != "AND":
            ands.append(node)
    ors.append(("and", ands))
    return ("or", ors)


def constant_item(part, charset=ASCII):
    """('bytes', b) for a constant item of a build ([n]C'..', [n]X'..', [n]X, [n]Z), else
    None."""
    m = re.fullmatch(r"(\d*)([CcXx]'.*'|[XxZz])", part)
    if not m:
        return None
    n = int(m.group(1) or 1)
    body = m.group(2)
    if body.upper() == "X":
        unit = charset.blank
    elif body.upper() == "Z":
        unit = b"\0"
    else:
        unit = constant(body, charset)[1]
    return ("bytes", unit * n)


def parse_build(text, charset=ASCII, alternate=None):
    items = []
    parts = split_top(text[1:-1])
    i = 0
    while i < len(parts):
        part = parts[i]
        item = constant_item(part, charset)
        if item:
            items.append(item)
            i += 1
        else:
            items.append(("copy", int(parts[i]), int(parts[i + 1])))
            i += 2
            if i < len(parts) and parts[i].upper() == "TRAN=ALTSEQ":
                items[-1] += (lambda data: altseq_model.collate(data, alternate),)
                i += 1
            elif i < len(parts) and parts[i].upper() in ("TRAN=ETOA", "TRAN=ATOE"):
                translate = charset.etoa if parts[i].upper() == "TRAN=ETOA" else charset.atoe
                items[-1] += (translate,)
                i += 1
    return items


def parse_job(texts, charset=ASCII):
    job = {"order": None, "keys": [], "skip": 0, "stop": None, "select": None, "inrec": None,
           "sum": None, "outrec": None, "outfils": [], "charset": charset, "altseq": None}
    # The table serves every statement, wherever ALTSEQ stands among them.
    altseqs = [ops for text in texts for name, ops in statements(text) if name == "ALTSEQ"]
    if len(altseqs) > 1:
        raise ModelError("ALTSEQ given twice")
    if altseqs:
        job["altseq"] = altseq_model.table(altseqs[0])
    for text in texts:
        for name, operands in statements(text):
            kws = keywords(operands)
            if name in ("SORT", "MERGE"):
                fields = dict(kws)["FIELDS"]
                if fields.upper() == "COPY":
                    job["order"] = "COPY"
                    continue
                job["order"] = name
                default = FORMATS.get((dict(kws).get("FORMAT") or "").upper())
                parts = split_top(fields[1:-1])
                i = 0
                while i < len(parts):
                    p, l = int(parts[i]), int(parts[i + 1])
                    i += 2
                    fmt = default
                    if parts[i].upper() in FORMATS and parts[i].upper() not in ("A", "D"):
                        fmt = FORMATS[parts[i].upper()]
                        i += 1
                    job["keys"].append((p, l, fmt, parts[i].upper() == "D"))
                    i += 1
            elif name == "OPTION":
                for key, value in kws:
                    if key == "SKIPREC":
                        job["skip"] = int(value)
                    elif key == "STOPAFT":
                        job["stop"] = int(value)
            elif name in ("INCLUDE", "OMIT"):
                d = dict(kws)
                default = FORMATS.get((d.get("FORMAT") or "").upper())
                job["select"] = (name == "OMIT", parse_condition(d["COND"], default, charset))
            elif name in ("INREC", "OUTREC"):
                d = dict(kws)
                job[name.lower()] = parse_build(d.get("BUILD") or d.get("FIELDS"), charset, job["altseq"])
            elif name == "SUM":
                d = dict(kws)
                if d["FIELDS"].upper() == "NONE":
                    job["sum"] = []
                else:
                    default = FORMATS.get((d.get("FORMAT") or "").upper())
                    parts = split_top(d["FIELDS"][1:-1])
                    fields, i = [], 0
                    while i < len(parts):
                        p, l = int(parts[i]), int(parts[i + 1])
                        i += 2
                        fmt = default
                        if i < len(parts) and parts[i].upper() in FORMATS:
                            fmt = FORMATS[parts[i].upper()]
                            i += 1
                        fields.append((p, l, fmt))
                    job["sum"] = fields
            elif name == "OUTFIL":
                outfil = {"names": [], "select": None, "build": None, "save": False}
                for key, value in kws:
                    if key == "FNAMES":
                        names = value[1:-1].split(",") if value.startswith("(") else [value]
                        outfil["names"] = [n.upper() for n in names]
                    elif key in ("INCLUDE", "OMIT"):
                        outfil["select"] = (key == "OMIT", parse_condition(value, None, charset))
                    elif key in ("BUILD", "OUTREC"):
                        outfil["build"] = parse_build(value, charset, job["altseq"])
                    elif key == "SAVE":
                        outfil["save"] = True
                job["outfils"].append(outfil)
            elif name != "ALTSEQ":
                raise ModelError("statement " + name)
    return job


# ---- running -----------------------------------------------------------------------------

def field(record, p, l):
    return record[p - 1:p - 1 + l]


def compare_values(a, b):
    return (a > b) - (a < b)


def evaluate(node, record, charset=ASCII, alternate=None):
    kind = node[0]
    # Every operand is evaluated: a field that holds no value is an error in every record.
    if kind == "or":
        return any([evaluate(n, record, charset, alternate) for n in node[1]])
    if kind == "and":
        return all([evaluate(n, record, charset, alternate) for n in node[1]])
    _, (p, l, fmt), op, right = node
    left = field(record, p, l)
    if fmt == "AQ":
        if right[0] == "bytes":
            other, pad = right[1], right[2]
        elif right[0] == "field" and right[1][2] == "AQ":
            other, pad = field(record, right[1][0], right[1][1]), charset.blank
        else:
            raise ModelError("an AQ field compares with AQ fields and constants only")
        width = max(l, len(other))
        c = compare_values(altseq_model.collate(left.ljust(width, charset.blank), alternate),
                           altseq_model.collate(other.ljust(width, pad), alternate))
    elif right[0] == "field" and right[1][2] == "AQ":
        raise ModelError("an AQ field compares with AQ fields and constants only")
    elif right[0] == "bytes":
        c = compare_values(left, right[1].ljust(l, right[2]))
    elif right[0] == "number":
        c = compare_values(ranked(fmt, left, charset), (1, Fraction(right[1])))
    else:
        p2, l2, fmt2 = right[1]
        other = field(record, p2, l2)
        if fmt == "CH":
            width = max(l, l2)
            c = compare_values(left.ljust(width, charset.blank), other.ljust(width, charset.blank))
        else:
            c = compare_values(ranked(fmt, left, charset), ranked(fmt2, other, charset))
    return {"EQ": c == 0, "NE": c != 0, "GT": c > 0, "GE": c >= 0, "LT": c < 0, "LE": c <= 0}[op]


def build(items, record):
    out = b""
    for item in items:
        if item[0] == "bytes":
            out += item[1]
        else:
            copied = field(record, item[1], item[2])
            out += item[3](copied) if len(item) > 3 else copied
    return out


def key_compare(keys, charset=ASCII, alternate=None):
    def compare(a, b):
        for p, l, fmt, descending in keys:
            x, y = field(a, p, l), field(b, p, l)
            if callable(fmt):  # a key that orders by a place its field stands for
                x, y = fmt(x), fmt(y)
            elif fmt == "AQ":
                x, y = altseq_model.collate(x, alternate), altseq_model.collate(y, alternate)
            elif fmt not in ("CH", "BI"):
                x, y = ranked(fmt, x, charset), ranked(fmt, y, charset)
            c = compare_values(x, y)
            if c:
                return -c if descending else c
        return 0
    return compare


def run(job, inputs, length, command, options):
    """The outputs of a job: {'main': bytes, 'duplicates': bytes, NAME: bytes}, and the
    number of sums that overflowed."""
    keys = job["keys"] or options.get("keys", [])
    if not keys:  # the whole record after INREC
        keys = [(1, len(build(job["inrec"], bytes(length)) if job["inrec"] else bytes(length)), "CH", False)]
    order = job["order"] or command.upper()
    skip = options.get("skip", job["skip"])
    stop = options.get("stop", job["stop"])
    staged = []
    kept, skipped = 0, 0
    for data in inputs:
        records = [data[i:i + length] for i in range(0, len(data), length)]
        previous = None
        for record in records:
            if stop is not None and kept == stop:
                break
            if skipped < skip:
                skipped += 1
                continue
            if job["select"]:
                omit, condition = job["select"]
                if evaluate(condition, record, job["charset"], job["altseq"]) == omit:
                    continue
            kept += 1
            staged_record = build(job["inrec"], record) if job["inrec"] else record
            if order == "MERGE" and previous is not None and key_compare(keys, job["charset"], job["altseq"])(previous, staged_record) > 0:
                raise ModelError("out of order")
            previous = staged_record
            staged.append(staged_record)
    if order in ("SORT", "MERGE"):
        staged.sort(key=functools.cmp_to_key(key_compare(keys, job["charset"], job["altseq"])))
    sum_fields = job["sum"] if job["sum"] is not None else ([] if options.get("unique") else None)
    emitted, duplicates, overflows = [], [], 0
    if sum_fields is None:
        emitted = staged
    else:
        compare = key_compare(keys, job["charset"], job["altseq"])
        current = None
        # A float field's total is kept in a double, its values added in input order, and
        # written rounded to the field's width; only a finite total that becomes infinite
        # (or too large for the width) overflows.
        floats = {}
        for record in staged:
            if current is not None and compare(current, record) == 0:
                new = bytearray(current)
                new_floats = dict(floats)
                fits = True
                for p, l, fmt in sum_fields:
                    value = value_of(fmt, field(record, p, l))
                    if fmt in ("FLOAT", "FLOAT-BE"):
                        before = floats[p]
                        total_value = before + value
                        if math.isfinite(before) and math.isfinite(value) and not math.isfinite(total_value):
                            total = None
                        else:
                            total = encode(fmt, l, total_value)
                        new_floats[p] = total_value
                    else:
                        total_value = value_of(fmt, field(current, p, l)) + value
                        # A zoned total keeps the encoding of the kept record's field.
                        total = (zoned_like(field(current, p, l), total_value) if fmt == "ZD"
                                 else encode(fmt, l, total_value))
                    if total is None:
                        fits = False
                        break
                    new[p - 1:p - 1 + l] = total
                if fits:
                    current = bytes(new)
                    floats = new_floats
                    duplicates.append(record)
                    continue
                overflows += 1
            if current is not None:
                emitted.append(current)
            current = record
            for p, l, fmt in sum_fields:  # every record's sum fields are read
                value = value_of(fmt, field(record, p, l))
                if fmt in ("FLOAT", "FLOAT-BE"):
                    floats[p] = value
        if current is not None:
            emitted.append(current)
    if job["outrec"]:
        emitted = [build(job["outrec"], r) for r in emitted]
    outputs = {"main": b"".join(emitted), "duplicates": b"".join(duplicates)}
    for outfil in job["outfils"]:
        for name in outfil["names"]:
            outputs[name] = b""
    for record in emitted:
        taken = False
        for outfil in job["outfils"]:
            if outfil["save"]:
                continue
            if outfil["select"]:
                omit, condition = outfil["select"]
                if evaluate(condition, record, job["charset"], job["altseq"]) == omit:
                    continue
            taken = True
            for name in outfil["names"]:
                outputs[name] += build(outfil["build"], record) if outfil["build"] else record
        if not taken:
            for outfil in job["outfils"]:
                if outfil["save"]:
                    for name in outfil["names"]:
                        outputs[name] += build(outfil["build"], record) if outfil["build"] else record
    return outputs, overflows
