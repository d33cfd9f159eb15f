"""ALTSEQ and the AQ format against the independent model: AQ keys in sorts and merges (in
memory and in runs, every tie order that statements allow), AQ conditions, TRAN=ALTSEQ,
the EBCDIC form of a job, the messages of bad jobs, and a randomized differential run.
FIXREC_PROGRAM names the program."""

import os
import random
import subprocess
import tempfile
import unittest

import job_model
import job_runs
from charset_model import Charset

PROGRAM = os.environ.get("FIXREC_PROGRAM", "fixrec")
LENGTH = 8

# The test record, positions from 1: 1-3 text of letters, digits and a few signs (the AQ
# fields), 4-5 a BI number, 6 a letter, 7 a digit, 8 LF.
LETTERS = b"aAbBcC$#19 "


def make_records(count, seed, letters=LETTERS):
    rng = random.Random(seed)
    out = b""
    for _ in range(count):
        text = bytes(rng.choice(letters) for _ in range(3))
        number = rng.randint(0, 40).to_bytes(2, "big")
        out += text + number + bytes([rng.choice(b"xyz"), rng.choice(b"0123")]) + b"\n"
    return out


def records(data):
    return [data[i:i + LENGTH] for i in range(0, len(data), LENGTH)]


INPUT = make_records(400, 1)
# Small letters collate as capitals; '$' after 'Z'; '#' with '1'.
FOLD = "ALTSEQ CODE=(6141,6242,6343,245B,2331)"


def sorted_on(data, controls):
    job = job_model.parse_job(controls)
    return b"".join(sorted(records(data), key=lambda r: job_model.field(r, 1, 3).translate(job["altseq"])))


# name, command, control texts, extra options, inputs
JOBS = [
    ("AQ key folds small letters onto capitals, input order among equal keys", "sort",
     ["SORT FIELDS=(1,3,AQ,A)", FOLD], [], [INPUT]),
    ("AQ key descending, then a CH key", "sort",
     ["SORT FIELDS=(1,1,AQ,D,2,2,CH,A)", FOLD], [], [INPUT]),
    ("ALTSEQ before SORT, FORMAT=AQ", "sort",
     [FOLD, "SORT FIELDS=(2,2,A,1,1,D),FORMAT=AQ"], [], [INPUT]),
    ("AQ without ALTSEQ collates as the bytes", "sort",
     ["SORT FIELDS=(1,3,AQ,A,4,2,BI,D)"], [], [INPUT]),
    ("one byte moved past all others", "sort",
     ["SORT FIELDS=(1,3,AQ,A)", "ALTSEQ CODE=(20FF)"], [], [INPUT]),
    ("AQ keys with SUM, the dropped records apart", "sort",
     ["SORT FIELDS=(1,1,AQ,A)", FOLD, "SUM FIELDS=(4,2,BI)"], ["--duplicates", "{duplicates}"], [INPUT]),
    ("AQ keys with SUM FIELDS=NONE", "sort",
     ["SORT FIELDS=(1,2,AQ,A)", FOLD, "SUM FIELDS=NONE"], [], [INPUT]),
    ("AQ key after INREC, with an OUTREC", "sort",
     ["INREC BUILD=(3,1,1,2,4,5)", "SORT FIELDS=(1,3,AQ,D)", FOLD, "OUTREC BUILD=(6,1,1,3,8,1)"],
     [], [INPUT]),
    ("AQ key with the whole record's skip and stop", "sort",
     ["SORT FIELDS=(2,1,AQ,A)", FOLD, "OPTION SKIPREC=7,STOPAFT=150"], [], [INPUT]),
    ("merge of inputs in AQ order", "merge",
     ["MERGE FIELDS=(1,3,AQ,A)", FOLD], [],
     [sorted_on(INPUT[:200 * LENGTH], ["SORT FIELDS=(1,3,AQ,A)", FOLD]),
      sorted_on(INPUT[200 * LENGTH:], ["SORT FIELDS=(1,3,AQ,A)", FOLD])]),
    ("INCLUDE an AQ field equal to a character constant", "copy",
     ["INCLUDE COND=(1,1,AQ,EQ,C'A')", FOLD], [], [INPUT]),
    ("OMIT AQ field greater than a shorter constant", "copy",
     ["OMIT COND=(1,2,AQ,GT,C'B')", FOLD], [], [INPUT]),
    ("AQ field against an AQ field, the shorter padded with a blank that is mapped too", "copy",
     ["INCLUDE COND=(1,1,AQ,LE,2,2,AQ)", "ALTSEQ CODE=(2061,6141)"], [], [INPUT]),
    ("AQ field against a hex constant, padded with zeros", "copy",
     ["INCLUDE COND=(1,2,AQ,LT,X'42')", FOLD], [], [INPUT]),
    ("TRAN=ALTSEQ writes the mapped bytes", "copy",
     ["OUTREC BUILD=(1,3,TRAN=ALTSEQ,C'|',1,3,5,4)", FOLD], [], [INPUT]),
    ("TRAN=ALTSEQ without ALTSEQ copies the bytes", "copy",
     ["INREC BUILD=(1,8,TRAN=ALTSEQ)"], [], [INPUT]),
    ("OUTFIL with an AQ condition and TRAN=ALTSEQ", "sort",
     ["SORT FIELDS=(1,3,AQ,A)", FOLD,
      "OUTFIL FNAMES=CS,INCLUDE=(1,1,AQ,EQ,C'C'),BUILD=(1,3,TRAN=ALTSEQ,8,1)",
      "OUTFIL FNAMES=REST,SAVE"], ["--output", "CS={CS}", "--output", "REST={REST}"], [INPUT]),
]


def run_program(folder, command, controls, options, inputs, extra=()):
    return job_runs.run_job(folder, command, controls, options, inputs, LENGTH, extra)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class AltseqJobs(unittest.TestCase):
    def check(self, command, controls, options, inputs, extra=(), charset=None):
        with tempfile.TemporaryDirectory() as folder:
            result, named = run_program(folder, command, controls, options, inputs, extra)
            job = job_model.parse_job(controls, charset) if charset else job_model.parse_job(controls)
            expected, overflows = job_model.run(job, inputs, LENGTH, command, {})
            self.assertEqual(result.returncode, 1 if overflows else 0, result.stderr)
            self.assertEqual(read(os.path.join(folder, "main")), expected["main"])
            for label, path in named.items():
                self.assertEqual(read(path), expected[label], label)

    def test_jobs_match_the_model(self):
        for name, command, controls, options, inputs in JOBS:
            with self.subTest(job=name):
                self.check(command, controls, options, inputs)

    def test_runs_and_merge_passes_keep_the_aq_order(self):
        # A limit this small makes many runs, merged a few at a time, on several threads.
        many = make_records(4000, 2)
        for threads in ("1", "3"):
            for controls in (["SORT FIELDS=(1,3,AQ,A)", FOLD],
                             ["SORT FIELDS=(1,2,AQ,D)", FOLD, "SUM FIELDS=(4,2,BI)"]):
                with self.subTest(threads=threads, controls=controls):
                    self.check("sort", controls, [], [many], ["--memory", "20K", "--threads", threads])

    def test_tie_reverse_reverses_equal_aq_keys(self):
        controls = ["SORT FIELDS=(1,1,AQ,A)", FOLD]
        with tempfile.TemporaryDirectory() as folder:
            result, _ = run_program(folder, "sort", controls, [], [INPUT], ["--tie", "reverse"])
            self.assertEqual(result.returncode, 0, result.stderr)
            job = job_model.parse_job(controls)
            reversed_input = b"".join(reversed(records(INPUT)))
            expected, _ = job_model.run(job, [reversed_input], LENGTH, "sort", {})
            self.assertEqual(read(os.path.join(folder, "main")), expected["main"])

    def test_ebcdic_records_map_their_own_bytes(self):
        # In code page 037 'a' is X'81' and 'A' X'C1': the table names EBCDIC bytes, and
        # the constant C'A' is the EBCDIC capital.
        page = Charset(37)
        data = b"".join(page.text(t) + bytes([0, i]) + page.text("x0") + b"\x25"
                        for i, t in enumerate(["abc", "ABC", "bAa", "Bab", "aaa", "CCC"]))
        for controls in (["SORT FIELDS=(1,3,AQ,A)", "ALTSEQ CODE=(81C1,82C2,83C3)"],
                         ["INCLUDE COND=(1,1,AQ,EQ,C'A')", "ALTSEQ CODE=(81C1)"],
                         ["OUTREC BUILD=(1,3,TRAN=ALTSEQ,4,5)", "ALTSEQ CODE=(81C1,82C2)"]):
            with self.subTest(controls=controls):
                command = "sort" if controls[0].startswith("SORT") else "copy"
                self.check(command, controls, [], [data], ["--charset", "037"], charset=page)


class BadAltseqJobs(unittest.TestCase):
    def test_messages_and_nothing_written(self):
        cases = [
            # (controls, part of the message, why)
            (["ALTSEQ CODE=(614)"], b"expected four hex digits ffpp", "three digits"),
            (["ALTSEQ CODE=(614142)"], b"expected four hex digits ffpp", "six digits"),
            (["ALTSEQ CODE=(6G41)"], b"expected four hex digits ffpp", "not hex"),
            (["ALTSEQ CODE=(C'ab')"], b"expected four hex digits ffpp", "a constant"),
            (["ALTSEQ CODE=(6141,6142)"], b"the place of X'61' is given twice", "one byte twice"),
            (["ALTSEQ CODE=(6141)", "ALTSEQ CODE=(6242)"], b"ALTSEQ is given twice", "two statements"),
            (["ALTSEQ CODE=(6141"], b"this '(' is not closed", "unclosed"),
            (["ALTSEQ FIELDS=(6141)"], b"expected CODE", "another operand"),
            (["SORT FIELDS=(1,1,AQ,A)", "SUM FIELDS=(1,1,AQ)"], b"SUM adds", "AQ is no number"),
            (["INCLUDE COND=(1,1,AQ,EQ,2,1,CH)"], b"an AQ field compares only with an AQ field",
             "AQ against CH"),
            (["INCLUDE COND=(1,1,CH,EQ,2,1,AQ)"], b"an AQ field compares only with an AQ field",
             "CH against AQ"),
            (["INCLUDE COND=(1,1,AQ,EQ,5)"], b"a number compares only with a numeric field",
             "AQ against a number"),
            (["INCLUDE COND=(1,1,AQ,EQ,C'AB')"], b"longer than its field", "constant too long"),
            (["OUTREC BUILD=(1,3,AQ)"], b"TRAN=ALTSEQ", "AQ is no BUILD item format"),
            (["SORT FIELDS=(6,4,AQ,A)"], b"past the end", "key past the record"),
            (["SORT FIELDS=(4,2,AQ,A)", "SUM FIELDS=(4,2,BI)"], b"overlaps a sort key",
             "a sum field on an AQ key"),
        ]
        for controls, message, why in cases:
            with self.subTest(why=why), tempfile.TemporaryDirectory() as folder:
                result, _ = run_program(folder, "sort", controls, [], [INPUT])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "main")))

    def test_a_merge_input_out_of_aq_order_is_named(self):
        # In byte order, but 'a' collates as 'A': the third record is out of order under FOLD.
        data = b"".join(t + b"\x00\x01x0\n" for t in (b"AAA", b"BBB", b"aAA"))
        with tempfile.TemporaryDirectory() as folder:
            result, _ = run_program(folder, "merge", ["MERGE FIELDS=(1,3,AQ,A)", FOLD], [], [data])
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertIn(b"record 3 is out of order", result.stderr)
            self.assertFalse(os.path.exists(os.path.join(folder, "main")))

    def test_variable_records_refuse_aq_keys(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in")
            with open(path, "wb") as f:
                f.write(b"\x00\x07\x00\x00abc\x00\x06\x00\x00AB")
            result = subprocess.run([PROGRAM, "sort", "--record-format", "VB", "--record-length", "20",
                                     "-c", "SORT FIELDS=(5,2,AQ,A)", "-o", os.path.join(folder, "out"), path],
                                    capture_output=True)
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertIn(b"take no AQ or date keys yet", result.stderr)
            self.assertFalse(os.path.exists(os.path.join(folder, "out")))


def random_table(rng):
    entries, moved = [], set()
    for _ in range(rng.randint(1, 12)):
        byte = rng.choice(LETTERS)
        if byte in moved:
            continue
        moved.add(byte)
        entries.append("%02X%02X" % (byte, rng.choice(LETTERS + b"\x00\xff")))
    return "ALTSEQ CODE=(%s)" % ",".join(entries)


def random_job(rng):
    controls = []
    keys = []
    for _ in range(rng.randint(1, 3)):
        p = rng.randint(1, 3)
        l = rng.randint(1, 4 - p)
        keys.append("%d,%d,%s,%s" % (p, l, rng.choice(["AQ", "AQ", "CH"]), rng.choice("AD")))
    command = rng.choice(["sort", "sort", "merge", "copy"])
    if command != "copy":
        controls.append("%s FIELDS=(%s)" % (command.upper(), ",".join(keys)))
    if rng.random() < 0.8:
        controls.append(random_table(rng))
    if rng.random() < 0.5:
        constant = "C'%s'" % chr(rng.choice(b"aAbBcC$#19"))
        controls.append("%s COND=(%d,1,AQ,%s,%s)" % (rng.choice(["INCLUDE", "OMIT"]), rng.randint(1, 3),
                                                   rng.choice(["EQ", "NE", "LT", "GE"]), constant))
    if command != "copy" and rng.random() < 0.3:
        controls.append("SUM FIELDS=(4,2,BI)")
    if rng.random() < 0.3:
        controls.append("OUTREC BUILD=(1,3,TRAN=ALTSEQ,4,5)")
    rng.shuffle(controls)
    return command, controls


class DifferentialRun(unittest.TestCase):
    def test_random_aq_jobs_agree_with_the_model(self):
        rng = random.Random(int(os.environ.get("FIXREC_TEST_SEED", "41")))
        for n in range(120):
            command, controls = random_job(rng)
            data = make_records(rng.randint(0, 900), rng.randint(0, 10 ** 6))
            inputs = [data]
            extra = ["--memory", rng.choice(["20K", "64M"]), "--threads", str(rng.randint(1, 4))]
            if command == "copy":
                extra = []
            elif command == "merge":
                # Inputs each in the order of the merge's keys, as the model sorts them.
                order = [c.replace("MERGE", "SORT") for c in controls if c.startswith(("MERGE", "ALTSEQ"))]
                cut = len(data) // LENGTH // 2 * LENGTH
                inputs = [job_model.run(job_model.parse_job(order), [part], LENGTH, "sort", {})[0]["main"]
                          for part in (data[:cut], data[cut:])]
                extra = extra[:2]
            with self.subTest(n=n, controls=controls, extra=extra), tempfile.TemporaryDirectory() as folder:
                result, _ = run_program(folder, command, controls, [], inputs, extra)
                expected, overflows = job_model.run(job_model.parse_job(controls), inputs, LENGTH, command, {})
                self.assertEqual(result.returncode, 1 if overflows else 0, result.stderr)
                self.assertEqual(read(os.path.join(folder, "main")), expected["main"])


if __name__ == "__main__":
    unittest.main()
