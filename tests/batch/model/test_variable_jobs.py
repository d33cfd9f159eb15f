"""fixrec's batch step on variable-length records (VB records, text lines) against the
independent model: the model reads the records itself (the descriptor word's length, or
up to a newline), keeps those its INCLUDE or OMIT keeps, a comparison with a field that a
record does not wholly hold being false, and orders them stably by the sort fields, a VB
key past a record's end padded with binary zeros. Random jobs over random records, made
by a generator of the tests' own. FIXREC_PROGRAM names the program."""

import functools
import os
import random
import subprocess
import tempfile
import unittest

import job_model
from variable_model import evaluate, split_vb, vb

PROGRAM = os.environ.get("FIXREC_PROGRAM", "fixrec")
LONGEST = 24  # the record length of the VB files, with the descriptor word


def join_lines(lines):
    """Lines as the program writes them: one without its newline (the last of an input that
    has none) is given one unless it comes out last, so that no two lines run together."""
    return b"".join(line + b"\n" if i + 1 < len(lines) and not line.endswith(b"\n") else line
                    for i, line in enumerate(lines))


def split_lines(data):
    return [line + b"\n" for line in data.split(b"\n")[:-1]] + \
        ([data.rsplit(b"\n", 1)[-1]] if not data.endswith(b"\n") and data else [])


def model(job, records, fill):
    """The records kept by the job's selection, in the order of its sort fields."""
    data_of = (lambda r: r[:-1] if r.endswith(b"\n") else r) if fill == b" " else (lambda r: r)
    kept = []
    for record in records:
        if job["select"]:
            omit, condition = job["select"]
            if evaluate(condition, data_of(record)) == omit:
                continue
        kept.append(record)

    def key(record):
        data = data_of(record)
        parts = []
        for p, l, _, descending in job["keys"]:
            part = data[p - 1:p - 1 + l].ljust(l, fill)
            parts.append(bytes(255 - b for b in part) if descending else part)
        return parts
    if job["keys"]:
        kept.sort(key=key)
    return kept


def random_condition(rng, longest):
    def leaf():
        l = rng.randint(1, 3)
        p = rng.randint(1, longest - l + 1)  # inside the longest record
        if rng.random() < 0.3:
            return "%d,%d,CH,%s,%d,%d,CH" % (p, l, rng.choice(["EQ", "NE", "LT", "GE"]),
                                             rng.randint(1, longest - l + 1), l)
        constant = "".join(rng.choice("AB") for _ in range(l))
        return "%d,%d,CH,%s,C'%s'" % (p, l, rng.choice(["EQ", "NE", "GT", "LE"]), constant)
    parts = [leaf()]
    for _ in range(rng.randint(0, 2)):
        parts += [rng.choice(["AND", "OR"]), leaf()]
    return "%s COND=(%s)" % (rng.choice(["INCLUDE", "OMIT"]), ",".join(parts))


def random_sort(rng, longest):
    fields = []
    for _ in range(rng.randint(1, 2)):
        length = rng.randint(1, 3)
        fields.append("%d,%d,%s,%s" % (rng.randint(1, longest - length + 1), length,
                                       rng.choice(["CH", "BI"]), rng.choice("AD")))
    return "SORT FIELDS=(%s)" % ",".join(fields)


class VariableJobs(unittest.TestCase):
    def run_job(self, folder, args, data):
        path = os.path.join(folder, "in")
        with open(path, "wb") as f:
            f.write(data)
        out = os.path.join(folder, "out")
        result = subprocess.run([PROGRAM] + args + ["-o", out, path], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            return f.read()

    def test_random_vb_jobs_match_the_model(self):
        rng = random.Random(34)
        for n in range(40):
            records = [vb(bytes(rng.choice(b"AB\0") for _ in range(rng.randint(0, LONGEST - 4))))
                       for _ in range(rng.randint(0, 300))]
            controls = [random_sort(rng, LONGEST)]
            if rng.random() < 0.8:
                controls.append(random_condition(rng, LONGEST))
            # Short records padded by the option or by its statement.
            pad = ["--pad-short"] if n % 2 else []
            if not pad:
                controls.append("OPTION VLSHRT")
            with self.subTest(job=controls), tempfile.TemporaryDirectory() as folder:
                got = self.run_job(folder, ["sort", "--record-format", "VB", "--record-length",
                                            str(LONGEST), "--memory", "64K"] + pad +
                                   [a for c in controls for a in ("-c", c)], b"".join(records))
                job = job_model.parse_job(controls)
                self.assertEqual(split_vb(got), model(job, records, b"\0"))

    def test_random_line_jobs_match_the_model(self):
        rng = random.Random(35)
        for n in range(30):
            lines = [bytes(rng.choice(b"AB ") for _ in range(rng.randint(0, 12))) + b"\n"
                     for _ in range(rng.randint(1, 200))]
            if rng.random() < 0.5:
                lines[-1] = lines[-1][:-1]  # a last line without its newline
            controls = [random_sort(rng, 12), random_condition(rng, 12)]
            with self.subTest(job=controls), tempfile.TemporaryDirectory() as folder:
                got = self.run_job(folder, ["sort", "--record-format", "lines"] +
                                   [a for c in controls for a in ("-c", c)], b"".join(lines))
                job = job_model.parse_job(controls)
                self.assertEqual(got, join_lines(model(job, lines, b" ")))


if __name__ == "__main__":
    unittest.main()
