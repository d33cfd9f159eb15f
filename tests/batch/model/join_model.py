"""JOINKEYS, JOIN and REFORMAT as the dialect's documentation describes them, written from
that description alone:

- two JOINKEYS statements, one for F1 and one for F2 (FILE=F1 reads SORTJNF1, F1=name the
  input of that name), each with FIELDS=(p,m,s,...) whose keys pair up by number, length
  and order; SORTED inputs are in key order already (checked unless NOSEQCK), the others
  are sorted, equal keys keeping their input order; INCLUDE=/OMIT= keep a subset;
- no JOIN keeps the paired records only; JOIN UNPAIRED[,F1][,F2][,ONLY] keeps the unpaired
  records of the inputs named (of both when none is), and ONLY drops the pairs;
- REFORMAT FIELDS=(F1:p,m,...,F2:p,m,...,?) builds the joined record; ? is B (the key is in
  both inputs), 1 (F1 only) or 2 (F2 only); the fields of the missing input are FILL=
  (a blank without it); REFORMAT may be left out only with ONLY, and then the unpaired
  record itself is the joined record (padded with blanks to the longer input);
- a key in both inputs gives every F1 x F2 pair; the joined records come in key order;
- the main task's statements then run on the joined records as on input records.

The main task is deck_model's."""

import functools

import deck_model
import job_model
from charset_model import ASCII
from job_model import ModelError

JOIN_STATEMENTS = ("JOINKEYS", "JOIN", "REFORMAT")


def split_deck(texts):
    """The join's statements as [(name, operands)], and the control texts of the rest."""
    join, rest = [], []
    for text in texts:
        kept = []
        for name, operands in deck_model.deck_statements(text):
            (join if name in JOIN_STATEMENTS else kept).append((name, operands))
        if kept:
            rest.append("\n".join(name + " " + operands for name, operands in kept))
    return join, rest


def _keys(text):
    """FIELDS=(p,m[,f],A|D,...): [(p, m, format, descending)]; bytes compare without a format."""
    parts = [p.strip().upper() for p in text.strip("()").split(",")]
    keys, i = [], 0
    while i < len(parts):
        p, m = int(parts[i]), int(parts[i + 1])
        i += 2
        fmt = "CH"
        if parts[i] not in ("A", "D"):
            fmt = job_model.FORMATS[parts[i]]
            i += 1
        keys.append((p, m, fmt, parts[i] == "D"))
        i += 1
    return keys


def _reformat(text):
    """FIELDS=(F1:p,m,p,m,F2:p,m,?,...): [('field', side, p, m) | ('indicator',)]."""
    parts = [p.strip().upper() for p in text.strip("()").split(",")]
    items, side, i = [], None, 0
    while i < len(parts):
        part = parts[i]
        if part == "?":
            items.append(("indicator",))
            i += 1
            continue
        if ":" in part:
            side, part = part.split(":")
        if side is None:
            raise ModelError("a REFORMAT field without F1: or F2:")
        items.append(("field", side, int(part), int(parts[i + 1])))
        i += 2
    return items


def parse_join(statements, charset=ASCII):
    """The join of a deck's join statements; ModelError for what the dialect refuses."""
    join = {"sides": {}, "unpaired": set(), "only": False, "reformat": None, "fill": charset.blank}
    for name, operands in statements:
        kws = job_model.keywords(operands)
        if name == "JOINKEYS":
            side = {"sorted": False, "check": True, "select": None, "none": False}
            which = None
            for key, value in kws:
                if key in ("FILE", "FILES"):
                    which = value.upper()
                    side["name"] = "SORTJN" + which
                elif key in ("F1", "F2"):
                    which = key
                    side["name"] = value.upper()
                elif key == "FIELDS":
                    side["keys"] = _keys(value)
                elif key == "SORTED":
                    side["sorted"] = True
                elif key == "NOSEQCK":
                    side["check"] = False
                elif key in ("INCLUDE", "OMIT"):
                    word = value.upper()
                    if word in ("ALL", "NONE"):
                        side["none"] = (word == "ALL") == (key == "OMIT")
                    else:
                        side["select"] = (key == "OMIT", deck_model.parse_condition(value, None))
            join["sides"][which] = side
        elif name == "JOIN":
            words = [w.strip().upper() for w in operands.split(",")]
            named = {w for w in words if w in ("F1", "F2")}
            join["unpaired"] = named or {"F1", "F2"}
            join["only"] = "ONLY" in words
        elif name == "REFORMAT":
            for key, value in kws:
                if key == "FIELDS":
                    join["reformat"] = _reformat(value)
                elif key == "FILL":
                    join["fill"] = job_model.constant(value, charset)[1]
    if set(join["sides"]) != {"F1", "F2"}:
        raise ModelError("a join needs a JOINKEYS for F1 and one for F2")
    first, second = join["sides"]["F1"]["keys"], join["sides"]["F2"]["keys"]
    if len(first) != len(second) or any(a[1:] != b[1:] for a, b in zip(first, second)):
        raise ModelError("the keys of F1 and F2 do not pair up")
    if join["reformat"] is None and not join["only"]:
        raise ModelError("REFORMAT is needed unless JOIN ... ONLY")
    return join


def _ordered(side, data, length):
    """The input's kept records in key order."""
    records = [data[i:i + length] for i in range(0, len(data), length)]
    if any(p - 1 + m > length for p, m, _f, _d in side["keys"]):
        raise ModelError("a key past the end of its record")
    kept = []
    for record in records:
        if side["none"]:
            continue
        if side["select"]:
            omit, condition = side["select"]
            if deck_model.evaluate(condition, record) == omit:
                continue
        kept.append(record)
    compare = job_model.key_compare(side["keys"])
    if side["sorted"]:
        if side["check"] and any(compare(a, b) > 0 for a, b in zip(kept, kept[1:])):
            raise ModelError("a SORTED input out of order")
        return kept
    return sorted(kept, key=functools.cmp_to_key(compare))  # stable


def joined_length(join, lengths):
    if join["reformat"] is None:
        return max(lengths[s] for s in join["unpaired"])
    return sum(1 if item[0] == "indicator" else item[3] for item in join["reformat"])


def run_join(join, inputs, lengths, charset=ASCII):
    """The joined records (bytes) of inputs {'F1': bytes, 'F2': bytes} of lengths {'F1': n, ...}."""
    ordered = {s: _ordered(join["sides"][s], inputs[s], lengths[s]) for s in ("F1", "F2")}
    for item in join["reformat"] or []:
        if item[0] == "field" and item[2] - 1 + item[3] > lengths[item[1]]:
            raise ModelError("a REFORMAT field past the end of its record")
    # Every record with its key's bytes; all of them in key order, F1's before F2's of a
    # key, each input's in its own order.
    everything = []
    for s in ("F1", "F2"):
        for record in ordered[s]:
            image = b"".join(job_model.field(record, p, m) for p, m, _f, _d in join["sides"][s]["keys"])
            everything.append((image, s, record))
    image_keys, at = [], 1
    for _p, m, fmt, descending in join["sides"]["F1"]["keys"]:
        image_keys.append((at, m, fmt, descending))
        at += m
    compare = job_model.key_compare(image_keys)
    everything.sort(key=functools.cmp_to_key(lambda a, b: compare(a[0], b[0])))
    length = joined_length(join, lengths)

    def joined(f1, f2):
        if join["reformat"] is None:
            record = f1 if f1 is not None else f2
            return record + charset.blank * (length - len(record))
        out = b""
        for item in join["reformat"]:
            if item[0] == "indicator":
                out += charset.text("B" if f1 is not None and f2 is not None else "1" if f1 is not None else "2")
            else:
                _kind, side, p, m = item
                record = f1 if side == "F1" else f2
                out += job_model.field(record, p, m) if record is not None else join["fill"] * m
        return out

    out, i = [], 0
    while i < len(everything):
        j = i
        while j < len(everything) and compare(everything[i][0], everything[j][0]) == 0:
            j += 1
        f1s = [r for _image, s, r in everything[i:j] if s == "F1"]
        f2s = [r for _image, s, r in everything[i:j] if s == "F2"]
        if f1s and f2s:
            if not join["only"]:
                out += [joined(a, b) for a in f1s for b in f2s]
        elif f1s and "F1" in join["unpaired"]:
            out += [joined(a, None) for a in f1s]
        elif f2s and "F2" in join["unpaired"]:
            out += [joined(None, b) for b in f2s]
        i = j
    return b"".join(out), length


def run(texts, inputs, lengths, command, charset=ASCII):
    """The outputs of a join job as deck_model.run gives them. inputs and lengths are by
    input name (SORTJNF1, or the name F1= gives)."""
    statements, rest = split_deck(texts)
    join = parse_join(statements, charset)
    by_side = {s: join["sides"][s]["name"] for s in ("F1", "F2")}
    records, length = run_join(join, {s: inputs[n] for s, n in by_side.items()},
                               {s: lengths[n] for s, n in by_side.items()}, charset)
    job = deck_model.parse_job(rest, length)
    return deck_model.run(job, [records], length, command, {})
