"""A model of the batch step on VB records, written from the dialect's rules for
variable-length records, for the tests to compare the program with.

A VB record starts with a 4-byte record descriptor word (RDW): its length, the word
included, in the first two bytes big-endian, then two zero bytes. Positions count the RDW,
so the first data byte is position 5. The job's stages, in order:

  read -> SKIPREC -> INCLUDE/OMIT -> STOPAFT -> INREC -> sort (stable) -> SUM -> OUTREC
       -> the main output and every OUTFIL

- A comparison with a field that a record does not wholly hold is false.
- A sort key past a record's end compares as if padded with binary zeros.
- SUM keeps the first record of each run of equal keys and adds the others' sum fields
  into it. When either of two records that meet holds a sum field only in part, nothing is
  added and neither is dropped: the later one becomes the kept record (OPTION VLSHRT;
  without it the job fails). A total that does not fit its field likewise keeps the record
  apart.
- BUILD of VB records starts with 1,4 (or 1,m, m > 4); a position p alone as the last item is the record
  from p to its end. OVERLAY leaves bytes 1-4 alone and lengthens a record its items reach
  past, blanks filling the gap. The new record's RDW holds its new length. IFTHEN applies
  its WHEN=INIT clauses, then the first WHEN=(cond) clause the record meets (and the next
  ones while HIT=NEXT), else its WHEN=NONE clauses; each record keeps its own length.
- OUTFIL VTOF (CONVERT) writes fixed-length records of its BUILD; FTOV writes VB records of
  fixed-length ones (the record or its BUILD after a new RDW). A field a VB record does not
  wholly hold is filled with VLFILL= (VTOF: a blank by default); without it the job fails.
  VLTRIM= removes that byte from the end of each VB record written, one data byte staying.
"""

import re

import job_model
from job_model import keywords, split_top, statements


class ShortField(Exception):
    """A field that a record does not wholly hold, where nothing fills it."""


def rdw(length):
    return length.to_bytes(2, "big") + b"\0\0"


def vb(data):
    return rdw(len(data) + 4) + data


def split_vb(data):
    records, at = [], 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 2], "big")
        records.append(data[at:at + length])
        at += length
    return records


def holds(record, p, l):
    return p - 1 + l <= len(record)


# ---- statements ------------------------------------------------------------------------

def byte_of(text):
    return job_model.constant(text)[1]


def parse_items(text):
    """('column', c), ('bytes', b), ('copy', p, l) or ('rest', p)."""
    items = []
    parts = split_top(text[1:-1])
    i = 0
    while i < len(parts):
        part = parts[i]
        m = re.fullmatch(r"(\d+):(.*)", part)
        if m:
            items.append(("column", int(m.group(1))))
            part = m.group(2)
        item = job_model.constant_item(part)
        if item:
            items.append(item)
            i += 1
        elif i + 1 == len(parts):
            items.append(("rest", int(part)))
            i += 1
        else:
            items.append(("copy", int(part), int(parts[i + 1])))
            i += 2
    return items


def reformat(operands):
    """('build' | 'overlay', items) of INREC, OUTREC or an OUTFIL, ('ifthen', clauses) with
    clauses of (when, condition, reformat, hit next), or None."""
    clauses = []
    for key, value in keywords(operands):
        if key in ("BUILD", "FIELDS", "OUTREC"):
            return ("build", parse_items(value))
        if key == "OVERLAY":
            return ("overlay", parse_items(value))
        if key == "IFTHEN":
            d = dict(keywords(value[1:-1]))
            when = d["WHEN"].upper()
            condition = None
            if when not in ("INIT", "NONE"):
                condition = job_model.parse_condition(d["WHEN"], None)
                when = "COND"
            clauses.append((when, condition, reformat(value[1:-1]),
                            (d.get("HIT") or "").upper() == "NEXT"))
    return ("ifthen", clauses) if clauses else None


def parse_fields(text, with_order):
    parts = split_top(text[1:-1])
    fields, i = [], 0
    while i < len(parts):
        p, l, fmt = int(parts[i]), int(parts[i + 1]), job_model.FORMATS[parts[i + 2].upper()]
        i += 3
        if with_order:
            fields.append((p, l, fmt, parts[i].upper() == "D"))
            i += 1
        else:
            fields.append((p, l, fmt))
    return fields


def parse_job(texts):
    job = {"keys": None, "skip": 0, "stop": None, "short": False, "select": None,
           "inrec": None, "sum": None, "outrec": None, "outfils": []}
    for text in texts:
        for name, operands in statements(text):
            kws = keywords(operands)
            d = dict(kws)
            if name in ("SORT", "MERGE"):  # a merge: the stable sort of its inputs in turn
                job["keys"] = None if d["FIELDS"].upper() == "COPY" else \
                    parse_fields(d["FIELDS"], True)
            elif name == "OPTION":
                for key, value in kws:
                    if key == "SKIPREC":
                        job["skip"] = int(value)
                    elif key == "STOPAFT":
                        job["stop"] = int(value)
                    elif key == "VLSHRT":
                        job["short"] = True
            elif name in ("INCLUDE", "OMIT"):
                job["select"] = (name == "OMIT", job_model.parse_condition(d["COND"], None))
            elif name in ("INREC", "OUTREC"):
                job[name.lower()] = reformat(operands)
            elif name == "SUM":
                job["sum"] = [] if d["FIELDS"].upper() == "NONE" else \
                    parse_fields(d["FIELDS"], False)
            elif name == "OUTFIL":
                outfil = {"name": d["FNAMES"].upper(), "select": None, "build": reformat(operands),
                          "convert": None, "fill": None, "trim": None}
                for key, value in kws:
                    if key in ("INCLUDE", "OMIT"):
                        outfil["select"] = (key == "OMIT", job_model.parse_condition(value, None))
                    elif key in ("VTOF", "CONVERT", "FTOV"):
                        outfil["convert"] = "FTOV" if key == "FTOV" else "VTOF"
                    elif key == "VLFILL":
                        outfil["fill"] = byte_of(value)
                    elif key == "VLTRIM":
                        outfil["trim"] = byte_of(value)
                job["outfils"].append(outfil)
            else:
                raise job_model.ModelError("statement " + name)
    return job


# ---- records -----------------------------------------------------------------------------

def evaluate(node, record):
    if node[0] == "or":
        return any(evaluate(n, record) for n in node[1])
    if node[0] == "and":
        return all(evaluate(n, record) for n in node[1])
    _, left, _, right = node
    if not holds(record, left[0], left[1]) or \
            (right[0] == "field" and not holds(record, right[1][0], right[1][1])):
        return False
    return job_model.evaluate(node, record)


def selected(selection, record):
    if selection is None:
        return True
    omit, condition = selection
    return evaluate(condition, record) != omit


def read_field(record, p, l, fill):
    if holds(record, p, l):
        return record[p - 1:p - 1 + l]
    if fill is None:
        raise ShortField("%d,%d past a record of %d bytes" % (p, l, len(record)))
    return record[p - 1:p - 1 + l].ljust(l, fill)


def build_items(items, record, fill):
    out = bytearray()
    for item in items:
        if item[0] == "column":
            out += b" " * (item[1] - 1 - len(out))
        elif item[0] == "bytes":
            out += item[1]
        elif item[0] == "copy":
            out += read_field(record, item[1], item[2], fill)
        else:
            out += record[item[1] - 1:]
    return bytes(out)


def overlay_items(items, record, fill):
    out = bytearray(record)
    at = 0
    for item in items:
        if item[0] == "column":
            at = item[1] - 1
            continue
        piece = item[1] if item[0] == "bytes" else read_field(record, item[1], item[2], fill)
        if len(out) < at:
            out += b" " * (at - len(out))
        out[at:at + len(piece)] = piece
        at += len(piece)
    return bytes(out)


def trimmed(record, trim):
    """A VB record after VLTRIM, its RDW holding its new length."""
    if trim is not None:
        while len(record) > 5 and record[-1:] == trim:
            record = record[:-1]
    return rdw(len(record)) + record[4:]


def vb_reformat(how, record, fill=None):
    """A reformat of a VB record into a VB record."""
    if how is None:
        return record
    kind, items = how
    if kind == "ifthen":
        # WHEN=INIT clauses in turn; then the first WHEN=(cond) clause the record meets,
        # and after it the next ones while HIT=NEXT; WHEN=NONE when no WHEN=(cond) did.
        taken = False
        for when, condition, clause, hit_next in items:
            if when == "NONE" and taken:
                break
            if when == "COND":
                if not evaluate(condition, record):
                    continue
                taken = True
            record = vb_reformat(clause, record, fill)
            if when == "COND" and not hit_next:
                break
        return record
    out = overlay_items(items, record, fill) if kind == "overlay" else \
        build_items(items, record, fill)
    return rdw(len(out)) + out[4:]


def outfil_record(outfil, record):
    if outfil["convert"] == "VTOF":
        fill = outfil["fill"] if outfil["fill"] is not None else b" "
        return build_items(outfil["build"][1], record, fill)
    if outfil["convert"] == "FTOV":
        data = build_items(outfil["build"][1], record, None) if outfil["build"] else record
        return trimmed(vb(data), outfil["trim"])
    return trimmed(vb_reformat(outfil["build"], record, outfil["fill"]), outfil["trim"])


def key_of(keys, record):
    parts = []
    for p, l, fmt, descending in keys:
        part = record[p - 1:p - 1 + l].ljust(l, b"\0")
        if fmt not in ("CH", "BI"):
            raise job_model.ModelError("key format " + fmt)
        parts.append(bytes(255 - b for b in part) if descending else part)
    return parts


def summed(job, records, longest):
    """SUM over the sorted records; the records written and those dropped."""
    fields = job["sum"]
    end = max((p - 1 + l for p, l, _ in fields), default=0)
    keys = job["keys"] or [(5, longest - 4, "CH", False)]
    written, dropped = [], []
    kept = None
    for record in records:
        if kept is not None and key_of(keys, kept) == key_of(keys, record):
            if not fields:
                dropped.append(record)
                continue
            if len(record) >= end and len(kept) >= end:
                new = bytearray(kept)
                for p, l, fmt in fields:
                    total = job_model.value_of(fmt, kept[p - 1:p - 1 + l]) + \
                        job_model.value_of(fmt, record[p - 1:p - 1 + l])
                    data = job_model.encode(fmt, l, total)
                    if data is None:
                        break
                    new[p - 1:p - 1 + l] = data
                else:
                    kept = bytes(new)
                    dropped.append(record)
                    continue
        if kept is not None:
            written.append(kept)
        kept = record
    if kept is not None:
        written.append(kept)
    return written, dropped


def run(job, records, longest):
    """{'main': [records], 'dropped': [records], NAME: [records]}; raises ShortField when
    the job fails on a field a record does not wholly hold."""
    passed, read = [], 0
    for record in records:
        if job["stop"] is not None and len(passed) >= job["stop"]:
            break
        read += 1
        if read <= job["skip"] or not selected(job["select"], record):
            continue
        passed.append(vb_reformat(job["inrec"], record))
    if job["sum"]:
        end = max(p - 1 + l for p, l, _ in job["sum"])
        if not job["short"] and any(len(r) < end for r in passed):
            raise ShortField("a record too short for the sum fields")
    if job["keys"] is not None:
        passed.sort(key=lambda r: key_of(job["keys"], r))
    dropped = []
    if job["sum"] is not None:
        passed, dropped = summed(job, passed, longest)
    main = [vb_reformat(job["outrec"], r) for r in passed]
    outputs = {"main": main, "dropped": dropped}
    for outfil in job["outfils"]:
        outputs[outfil["name"]] = [outfil_record(outfil, r) for r in main
                                   if selected(outfil["select"], r)]
    return outputs
