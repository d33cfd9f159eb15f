"""fixrec's batch step against the independent model: every statement, the continuation
rules, the shorthands, and the messages of bad jobs. FIXREC_PROGRAM names the program."""

import itertools
import os
import random
import struct
import subprocess
import tempfile
import unittest

import job_model
import job_runs

PROGRAM = os.environ.get("FIXREC_PROGRAM", "fixrec")
LENGTH = 20

# The test record, positions from 1:
#   1-2 key letters, 3-5 ZD, 6-8 PD, 9-10 BI, 11-12 FI, 13-18 CSF text, 19 a letter, 20 LF


def make_records(count, seed, keys="ABC"):
    rng = random.Random(seed)
    out = b""
    for _ in range(count):
        key = (rng.choice(keys) + rng.choice(keys)).encode()
        zd = job_model.encode("ZD", 3, rng.randint(-300, 300))
        pd = job_model.encode("PD", 3, rng.randint(-99999, 99999) // rng.choice([1, 1000]))
        bi = rng.randint(0, 400).to_bytes(2, "big")
        fi = rng.randint(-200, 200).to_bytes(2, "big", signed=True)
        csf = rng.choice([str(rng.randint(-999, 999)), "%d.%d" % (rng.randint(-99, 99), rng.randint(0, 9)), "", "12-"]).rjust(6).encode()
        letter = rng.choice("xyz").encode()
        out += key + zd + pd + bi + fi + csf + letter + b"\n"
    return out


INPUT = make_records(300, 1)
SORTED_BY_KEY = b"".join(sorted((INPUT[i:i + LENGTH] for i in range(0, len(INPUT), LENGTH)),
                                key=lambda r: r[:2]))


def records(data):
    return [data[i:i + LENGTH] for i in range(0, len(data), LENGTH)]


def sorted_by_key(data, descending=False):
    return b"".join(sorted((data[i:i + LENGTH] for i in range(0, len(data), LENGTH)), key=lambda r: r[:2],
                           reverse=descending))


# Jobs: command, control texts, extra options, inputs (list of bytes). The model computes
# what every output must hold.
JOBS = [
    ("sort on characters", "sort", ["SORT FIELDS=(1,2,CH,A)"], [], [INPUT]),
    ("sort, two keys, descending binary", "sort", ["SORT FIELDS=(1,1,CH,A,9,2,BI,D)"], [], [INPUT]),
    ("sort by packed descending, then zoned and signed binary", "sort",
     ["SORT FIELDS=(6,3,PD,D,3,3,ZD,A,11,2,FI,A)"], [], [INPUT]),
    ("default format", "sort", ["SORT FIELDS=(2,1,A,1,1,D),FORMAT=CH"], [], [INPUT]),
    ("fixrec type names, lower case", "sort", ["sort fields=(1,2,char,a)"], [], [INPUT]),
    ("copy", "copy", ["SORT FIELDS=COPY"], [], [INPUT]),
    ("include on zoned by value", "copy", ["INCLUDE COND=(3,3,ZD,GT,100)"], [], [INPUT]),
    ("include on packed, negative constant", "copy", ["INCLUDE COND=(6,3,PD,LE,-500)"], [], [INPUT]),
    ("include binary and signed binary", "copy", ["INCLUDE COND=(9,2,BI,GE,200,AND,11,2,FI,LT,0)"], [], [INPUT]),
    ("omit with OR, AND and parentheses", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "OMIT COND=((1,1,CH,EQ,C'A',OR,2,1,CH,EQ,C'B'),AND,19,1,CH,NE,C'x')"],
     [], [INPUT]),
    ("AND binds tighter than OR", "copy",
     ["INCLUDE COND=(1,1,CH,EQ,C'A',OR,2,1,CH,EQ,C'B',AND,19,1,CH,EQ,C'z')"], [], [INPUT]),
    ("two numeric fields of different formats", "copy", ["INCLUDE COND=(3,3,ZD,GT,6,3,PD)"], [], [INPUT]),
    ("two character fields, shorter padded", "copy", ["INCLUDE COND=(2,1,CH,LT,1,2,CH)"], [], [INPUT]),
    ("short character constant padded with blanks", "copy", ["INCLUDE COND=(13,6,CH,EQ,C' ')"], [], [INPUT]),
    ("hex constant padded with zeros", "copy", ["INCLUDE COND=(9,2,BI,LT,X'01')"], [], [INPUT]),
    ("decimal text by value", "copy", ["INCLUDE COND=(13,6,CSF,LT,-50)"], [], [INPUT]),
    ("FORMAT= on INCLUDE", "copy", ["INCLUDE COND=(3,3,GE,0),FORMAT=ZD"], [], [INPUT]),
    ("skip and stop", "sort", ["SORT FIELDS=(1,2,CH,A)", "OPTION SKIPREC=10,STOPAFT=25",
                               "INCLUDE COND=(19,1,CH,EQ,C'x')"], [], [INPUT]),
    ("skip and stop as options", "copy", [], ["--skip", "7", "--stop-after", "5"], [INPUT]),
    ("inputs count as one stream", "copy", ["OPTION SKIPREC=3,STOPAFT=4"], [], [INPUT[:2 * LENGTH], INPUT[:5 * LENGTH]]),
    ("INREC then sort on the new record", "sort",
     ["INREC BUILD=(19,1,1,2,C'|',6,3,X'0A')", "SORT FIELDS=(1,1,CH,D,2,2,CH,A)"], [], [INPUT]),
    ("OUTREC constants", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "OUTREC FIELDS=(1,2,2C'ab',X,3X,X'FF00',Z,2Z,C'it''s',20,1)"], [], [INPUT]),
    ("SUM FIELDS=NONE with the dropped records", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=NONE"], ["--duplicates", "{dup}"], [INPUT]),
    ("--unique", "sort", [], ["-k", "0,2,char", "--unique", "--duplicates", "{dup}"], [INPUT]),
    ("SUM of zoned and packed (with overflows)", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=(3,3,ZD,6,3,PD)"], ["--duplicates", "{dup}"], [INPUT]),
    ("SUM of binary and signed binary", "sort",
     ["SORT FIELDS=(1,1,CH,A)", "SUM FIELDS=(9,2,11,2,FI),FORMAT=BI"], [], [INPUT]),
    ("SUM on a key after INREC, then OUTREC", "sort",
     ["INREC BUILD=(1,2,6,3,X'0A')", "SORT FIELDS=(1,2,CH,D)", "SUM FIELDS=(3,3,PD)",
      "OUTREC BUILD=(3,3,1,2,6,1)"], [], [INPUT]),
    ("OUTFILs with SAVE", "sort",
     ["SORT FIELDS=(1,2,CH,A)",
      "OUTFIL FNAMES=AS,INCLUDE=(1,1,CH,EQ,C'A')",
      "OUTFIL FNAMES=(NOTX,COPY2),OMIT=(19,1,CH,EQ,C'x'),BUILD=(19,1,1,2,20,1)",
      "OUTFIL FNAMES=REST,SAVE"], ["--output", "as={AS}", "--output", "NOTX={NOTX}",
                                   "--output", "COPY2={COPY2}", "--output", "REST={REST}"], [INPUT]),
    ("an OUTFIL without a condition takes all, SAVE none", "copy",
     ["OUTFIL FNAMES=ALL", "OUTFIL FNAMES=REST,SAVE"],
     ["--output", "ALL={ALL}", "--output", "REST={REST}"], [INPUT]),
    ("without keys the whole record is the key", "sort", ["INCLUDE COND=(1,1,CH,NE,C'A')"], [], [INPUT]),
    ("merge", "merge", ["MERGE FIELDS=(1,2,CH,A)"], [], [sorted_by_key(INPUT[:100 * LENGTH]), sorted_by_key(INPUT[100 * LENGTH:])]),
    ("merge with include and sum", "merge",
     ["MERGE FIELDS=(1,2,CH,A)", "INCLUDE COND=(19,1,CH,NE,C'y')", "SUM FIELDS=(9,2,BI)"], [],
     [sorted_by_key(INPUT[:150 * LENGTH]), sorted_by_key(INPUT[150 * LENGTH:])]),
    ("merge, SKIPREC past the first input", "merge", ["MERGE FIELDS=(1,2,CH,A)", "OPTION SKIPREC=120"], [],
     [sorted_by_key(INPUT[:100 * LENGTH]), sorted_by_key(INPUT[100 * LENGTH:]), sorted_by_key(INPUT[:50 * LENGTH])]),
    ("merge, STOPAFT inside the second input", "merge",
     ["MERGE FIELDS=(1,2,CH,D)", "OPTION STOPAFT=130", "INCLUDE COND=(19,1,CH,NE,C'x')"], [],
     [sorted_by_key(INPUT[:100 * LENGTH], descending=True), sorted_by_key(INPUT[100 * LENGTH:], descending=True)]),
    ("continuation, comments and blanks", "sort",
     ["* a job as batch jobs hold it\n  SORT FIELDS=(1,1,CH,A,\n* inside\n               2,1,CH,D)\n"
      "  INCLUDE COND=( 3 , 3 , ZD , GT , 0 ,\n                 AND , 19,1,CH,EQ,C'y')\n"], [], [INPUT]),
]


def parse_options(options):
    parsed = {}
    if "--unique" in options:
        parsed["unique"] = True
    if "-k" in options:
        parsed["keys"] = [(1, 2, "CH", False)]
    if "--skip" in options:
        parsed["skip"] = int(options[options.index("--skip") + 1])
    if "--stop-after" in options:
        parsed["stop"] = int(options[options.index("--stop-after") + 1])
    return parsed


class BatchJobs(unittest.TestCase):
    def run_fixrec(self, args, folder):
        return subprocess.run([PROGRAM] + args, cwd=folder, capture_output=True)

    def test_jobs_match_the_model(self):
        for name, command, controls, options, inputs in JOBS:
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                result, named = job_runs.run_job(folder, command, controls, options, inputs, LENGTH)
                job = job_model.parse_job(controls)
                expected, overflows = job_model.run(job, inputs, LENGTH, command, parse_options(options))
                self.assertEqual(result.returncode, 1 if overflows else 0, result.stderr)
                with open(os.path.join(folder, "main"), "rb") as f:
                    self.assertEqual(f.read(), expected["main"])
                for label, path in named.items():
                    with open(path, "rb") as f:
                        key = "duplicates" if label == "dup" else label
                        self.assertEqual(f.read(), expected[key], label)
                if overflows:
                    self.assertIn(b"%d record(s) would have overflowed" % overflows, result.stderr)

    def test_control_file_and_standard_input(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "in")
            with open(data, "wb") as f:
                f.write(INPUT)
            control = os.path.join(folder, "job.ctl")
            with open(control, "w") as f:
                f.write(" SORT FIELDS=(1,2,CH,A)\n")
            by_file = self.run_fixrec(["sort", "--record-length", "20", "--control", control, data], folder)
            by_stdin = subprocess.run([PROGRAM, "sort", "--record-length", "20", "--control", "-", data],
                                      input=b" SUM FIELDS=NONE\n SORT FIELDS=(1,2,CH,A)\n", capture_output=True)
            self.assertEqual(by_file.stdout, SORTED_BY_KEY)
            unique = job_model.run(job_model.parse_job(["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=NONE"]),
                                   [INPUT], LENGTH, "sort", {})[0]["main"]
            self.assertEqual(by_stdin.stdout, unique)


# SUM where equal keys meet: in every sorted piece written as a run and in every merge
# pass. A memory limit this small makes many runs and merge passes of two runs each.
MANY = make_records(3000, 2, keys="ABCDEFGHIJ")
SMALL_MEMORY = ["--memory", "20K", "--threads", "2"]
SUM_JOBS = [
    ("unique, early dropping", ["SORT FIELDS=(1,2,CH,A)"], ["--unique"]),
    ("unique with the dropped records in sorted order", ["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=NONE"],
     ["--duplicates", "{dup}"]),
    ("sum of binary and signed binary", ["SORT FIELDS=(1,2,CH,D)", "SUM FIELDS=(9,2,BI,11,2,FI)"], []),
    ("sum with INCLUDE, INREC and OUTREC", ["INCLUDE COND=(19,1,CH,NE,C'z')", "INREC BUILD=(1,2,9,2,X'0A')",
                                            "SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=(3,2,BI)",
                                            "OUTREC BUILD=(3,2,1,2)"], []),
]


class SumWhereKeysMeet(unittest.TestCase):
    def run_job(self, folder, controls, options, inputs=(MANY,), command="sort"):
        paths = []
        for i, data in enumerate(inputs):
            paths.append(os.path.join(folder, "in%d" % i))
            with open(paths[-1], "wb") as f:
                f.write(data)
        args = [PROGRAM, command, "--record-length", str(LENGTH), "-o", os.path.join(folder, "main")]
        args += (SMALL_MEMORY if command == "sort" else SMALL_MEMORY[:2]) + [a for text in controls for a in ("-c", text)]
        args += [o.replace("{dup}", os.path.join(folder, "dup")) for o in options]
        return subprocess.run(args + paths, cwd=folder, capture_output=True)

    def test_small_memory_matches_the_model(self):
        # The merge takes five sorted inputs, more than one merge of this memory takes.
        pieces = [sorted_by_key(MANY[i:i + 600 * LENGTH]) for i in range(0, len(MANY), 600 * LENGTH)]
        merges = [("unique, merged", ["MERGE FIELDS=(1,2,CH,A)"], ["--unique", "--duplicates", "{dup}"]),
                  ("sum, merged", ["MERGE FIELDS=(1,2,CH,A)", "SUM FIELDS=(9,2,BI,11,2,FI)"], [])]
        for name, controls, options in SUM_JOBS + merges:
            command, inputs = ("merge", pieces) if name.endswith("merged") else ("sort", [MANY])
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                result = self.run_job(folder, controls, options, inputs, command)
                expected, overflows = job_model.run(job_model.parse_job(controls), inputs, LENGTH, command,
                                                    parse_options(options))
                self.assertEqual(overflows, 0)  # the table's sums fit
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(folder, "main"), "rb") as f:
                    self.assertEqual(f.read(), expected["main"])
                if "--duplicates" in options:
                    with open(os.path.join(folder, "dup"), "rb") as f:
                        self.assertEqual(f.read(), expected["duplicates"])

    def test_overflows_stay_apart_and_are_counted_once(self):
        # Zoned sums of three digits overflow often. Where they are added depends on the
        # runs, so the check is what must hold for any grouping: every group's total is
        # kept, every written field is valid, and each record apart is counted once.
        controls = ["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=(3,3,ZD)"]
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, controls, [])
            with open(os.path.join(folder, "main"), "rb") as f:
                out = f.read()
        records = [MANY[i:i + LENGTH] for i in range(0, len(MANY), LENGTH)]
        written = [out[i:i + LENGTH] for i in range(0, len(out), LENGTH)]
        totals, groups = {}, {}
        for r in records:
            totals[r[:2]] = totals.get(r[:2], 0) + job_model.value_of("ZD", r[2:5])
        for r in written:
            value = job_model.value_of("ZD", r[2:5])
            groups.setdefault(r[:2], []).append(value)
            self.assertEqual(job_model.encode("ZD", 3, value), r[2:5])
        self.assertEqual(written, sorted(written, key=lambda r: r[:2]))
        self.assertEqual({k: sum(v) for k, v in groups.items()}, totals)
        apart = sum(len(v) - 1 for v in groups.values())
        self.assertGreater(apart, 0)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"%d record(s) would have overflowed" % apart, result.stderr)


# SUM in the last merge on several threads: the merge is cut between groups of equal keys
# and each part is combined on a thread of its own, its records handed to the outputs in
# order. Enough records for the last merge to be shared, in memory and, after runs
# combined on their own, with 1 MiB, in groups of every size (the packed key field is
# often a multiple of 1000).
LARGE = make_records(100000, 14, keys="ABCDEFGHIJ")
GROUP_KEYS = "SORT FIELDS=(1,2,CH,A,6,3,PD,A)"
IN_MEMORY = [["--threads", "1"], ["--threads", "4"], ["--threads", "7"]]
WITH_RUNS = [["--threads", "4", "--memory", "1M"]]
LARGE_SUM_JOBS = [
    # Zoned sums of three digits overflow often: the count is exact only where the records
    # are combined once, in memory.
    ("sums that overflow, counted once", [GROUP_KEYS, "SUM FIELDS=(3,3,ZD)"], [], IN_MEMORY),
    ("sums that fit, then OUTREC", [GROUP_KEYS, "SUM FIELDS=(9,2,BI,11,2,FI)", "OUTREC BUILD=(1,12,20,1)"],
     [], IN_MEMORY + WITH_RUNS),
    ("sums to the main output and OUTFILs", [GROUP_KEYS, "SUM FIELDS=(9,2,BI)",
                                             "OUTFIL FNAMES=XS,INCLUDE=(19,1,CH,EQ,C'x')",
                                             "OUTFIL FNAMES=REST,SAVE"],
     ["--output", "XS={XS}", "--output", "REST={REST}"], IN_MEMORY + WITH_RUNS),
    ("unique with the dropped records in sorted order", [GROUP_KEYS, "SUM FIELDS=NONE"],
     ["--duplicates", "{dup}"], IN_MEMORY + WITH_RUNS),
]


class SumsOnManyThreads(unittest.TestCase):
    def test_large_sums_match_the_model_on_every_thread_count(self):
        for name, controls, options, settings in LARGE_SUM_JOBS:
            expected, overflows = job_model.run(job_model.parse_job(controls), [LARGE], LENGTH, "sort",
                                                parse_options(options))
            for extra in settings:
                with self.subTest(job=name, options=extra), tempfile.TemporaryDirectory() as folder:
                    result, named = job_runs.run_job(folder, "sort", controls, options, [LARGE], LENGTH, extra)
                    self.assertEqual(result.returncode, 1 if overflows else 0, result.stderr)
                    if overflows:
                        self.assertIn(b"%d record(s) would have overflowed" % overflows, result.stderr)
                    with open(os.path.join(folder, "main"), "rb") as f:
                        self.assertEqual(f.read(), expected["main"])
                    for label, path in named.items():
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), expected["duplicates" if label == "dup" else label], label)

    def test_a_bad_field_after_the_sums_names_the_first_bad_record_and_writes_nothing(self):
        # Byte 19 read as one packed byte: 'z' is +7, 'x' has no valid sign. Two groups are
        # bad, a third of the way into the sorted order and at its end, so that several
        # parts of the merge fail; the message names the first bad record of the sorted
        # and summed order, whichever part meets one first.
        controls = [GROUP_KEYS, "SUM FIELDS=(9,2,BI)"]
        good = bytearray(LARGE)
        for k in range(LENGTH - 2, len(good), LENGTH):
            good[k] = ord("z")
        summed = records(job_model.run(job_model.parse_job(controls), [bytes(good)], LENGTH, "sort", {})[0]["main"])
        bad_keys = {summed[len(summed) // 3][:8], summed[-1][:8]}
        bad = bytearray(good)
        for i, row in enumerate(records(bytes(good))):
            if row[:2] + row[5:8] in {k[:2] + k[5:8] for k in bad_keys}:
                bad[i * LENGTH + LENGTH - 2] = ord("x")
        first = len(summed) // 3 + 1
        outrec = "OUTREC BUILD=(1,2,19,1,PD,M12)"
        cases = [("the main output alone", [], []),
                 ("with an OUTFIL", ["OUTFIL FNAMES=XS"], ["--output", "XS={XS}"])]
        for name, outfils, options in cases:
            for extra in IN_MEMORY + WITH_RUNS:
                with self.subTest(case=name, options=extra), tempfile.TemporaryDirectory() as folder:
                    result, _ = job_runs.run_job(folder, "sort", controls + [outrec] + outfils, options,
                                                 [bytes(bad)], LENGTH, extra)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    self.assertIn(b"record %d after the sort: OUTREC: the PD field at 19,1" % first, result.stderr)
                    self.assertEqual(os.listdir(folder), ["in0"])


# Bad jobs: arguments after the command and record length, the text the message must
# hold. Every one ends with status 2 and leaves no output.
ERRORS = [
    ("bad format", ["-c", "SORT FIELDS=(1,2,XX,A)"], "-c text 1 line 1, column 18: expected a format or an order"),
    ("line of the second -c", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "OPTION EQUALS\nSUM FIELDS=(3,3,CH)"],
     "-c text 2 line 2, column 13: SUM adds BI, FI, PD, ZD"),
    ("field past the input record", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "INCLUDE COND=(19,3,CH,EQ,C'x')"],
     "column 15: this field ends at byte 21, past the end of the input record (20 bytes)"),
    ("key past the record after INREC", ["-c", "INREC BUILD=(1,5)", "-c", "SORT FIELDS=(5,2,CH,A)"],
     "column 14: this field ends at byte 6, past the end of the record being sorted (5 bytes)"),
    ("OUTFIL field past the record after OUTREC", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "OUTREC BUILD=(1,2)",
                                                  "-c", "OUTFIL FNAMES=A,INCLUDE=(3,1,CH,EQ,C'a')", "--output", "A=a"],
     "past the end of the record after OUTREC (2 bytes)"),
    ("constant longer than its field", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "INCLUDE COND=(1,2,CH,EQ,C'abc')"],
     "column 25: this constant of 3 bytes is longer than its field (2 bytes)"),
    ("character field against a number", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "INCLUDE COND=(1,2,CH,EQ,5)"],
     "a number compares only with a numeric field"),
    ("character field against a numeric field", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "INCLUDE COND=(1,2,CH,EQ,3,3,ZD)"],
     "a character field compares only with a character field"),
    ("sum fields overlap", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "SUM FIELDS=(3,3,ZD,5,2,BI)"],
     "this sum field overlaps another sum field"),
    ("sum field overlaps a key", ["-c", "SORT FIELDS=(1,4,CH,A)", "-c", "SUM FIELDS=(3,3,ZD)"],
     "this sum field overlaps a sort key"),
    ("sum of decimal text", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "SUM FIELDS=(13,6,CSF)"], "not CSF"),
    ("--key and SORT FIELDS", ["-k", "0,2,char", "-c", "SORT FIELDS=(1,2,CH,A)"],
     "--key and this statement both say how to order"),
    ("--unique and SUM", ["--unique", "-c", "SORT FIELDS=(1,2,CH,A)", "-c", "SUM FIELDS=NONE"],
     "--unique and this statement say the same"),
    ("--skip and SKIPREC", ["--skip", "1", "-c", "SORT FIELDS=(1,2,CH,A)", "-c", "OPTION SKIPREC=2"],
     "--skip and this statement say the same"),
    ("--stop-after and STOPAFT", ["--stop-after", "1", "-c", "SORT FIELDS=(1,2,CH,A)", "-c", "OPTION STOPAFT=2"],
     "--stop-after and this statement say the same"),
    ("--duplicates without SUM", ["-c", "SORT FIELDS=(1,2,CH,A)", "--duplicates", "d"],
     "--duplicates needs --unique or a SUM statement"),
    ("OUTFIL name without --output", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "OUTFIL FNAMES=X"],
     "the output X needs --output X=PATH"),
    ("--output name without OUTFIL", ["-c", "SORT FIELDS=(1,2,CH,A)", "--output", "Y=y"],
     "--output Y=y names no OUTFIL FNAMES"),
    ("MERGE under sort", ["-c", "MERGE FIELDS=(1,2,CH,A)"], "MERGE FIELDS does not fit 'fixrec sort'"),
    ("statement twice", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "INREC BUILD=(1,2)\nINREC BUILD=(1,2)"],
     "-c text 2 line 2, column 1: INREC is given twice"),
    ("control and records both from standard input", ["--control", "-", "-"],
     "standard input cannot hold both the control statements and the records"),
    ("a key length its type cannot take", ["-c", "SORT FIELDS=(1,3,FLOAT,A)"],
     "column 14: a float field is 2, 4 or 8 bytes long, not 3"),
    ("--tie speed with a job", ["--tie", "speed", "--unique"], "--tie speed does not fit a job"),
    ("bad packed digits", ["-c", "SORT FIELDS=(1,2,CH,A)", "-c", "INCLUDE COND=(1,3,PD,EQ,1)"],
     "in': record 1: the PD field at 1,3 holds no valid value of its format"),
]


class OutputsAndTies(unittest.TestCase):
    def test_outfils_alone_leave_standard_output_empty_unless_asked(self):
        with tempfile.TemporaryDirectory() as folder:
            data, a = os.path.join(folder, "in"), os.path.join(folder, "a")
            with open(data, "wb") as f:
                f.write(INPUT)
            job = [PROGRAM, "sort", "--record-length", "20", "-c", "SORT FIELDS=(1,2,CH,A)",
                   "-c", "OUTFIL FNAMES=A,INCLUDE=(1,1,CH,EQ,C'A')", "--output", "A=" + a]
            for extra, stdout in (([], b""), (["-o", "-"], SORTED_BY_KEY)):
                with self.subTest(options=extra):
                    result = subprocess.run(job + extra + [data], capture_output=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, stdout)
                    with open(a, "rb") as f:
                        self.assertEqual(f.read(), b"".join(r for r in records(SORTED_BY_KEY) if r[:1] == b"A"))

    def test_an_output_that_cannot_be_completed_leaves_every_other_path_as_it_was(self):
        with tempfile.TemporaryDirectory() as folder:
            main, gone = os.path.join(folder, "main"), os.path.join(folder, "gone")
            with open(main, "wb") as f:
                f.write(b"old")
            os.mkdir(gone)
            job = subprocess.Popen([PROGRAM, "sort", "--record-length", "20", "-c", "SORT FIELDS=(1,2,CH,A)",
                                    "-c", "OUTFIL FNAMES=B", "--output", "B=" + os.path.join(gone, "b"),
                                    "-o", main, "-"], stdin=subprocess.PIPE, stderr=subprocess.PIPE)
            # More than a pipe holds: once written, fixrec is reading, its outputs made.
            job.stdin.write(INPUT * 20)
            job.stdin.flush()
            if os.listdir(gone):
                job.kill()
                job.wait()
                self.skipTest("this file system gives new files a name before they are complete")
            os.rmdir(gone)  # B's folder goes away while the job runs
            job.stdin.close()
            stderr = job.stderr.read()
            self.assertEqual(job.wait(), 2, stderr)
            self.assertIn(b"gone", stderr)
            with open(main, "rb") as f:
                self.assertEqual(f.read(), b"old")
            self.assertEqual(os.listdir(folder), ["main"])

    def test_a_merge_into_one_of_its_inputs_written_in_place_reads_it_first(self):
        with tempfile.TemporaryDirectory() as folder:
            first, second = os.path.join(folder, "first"), os.path.join(folder, "second")
            # More than the output's write buffer and the merge's read buffers, so that
            # writing begins before reading ends.
            inputs = [sorted_by_key(INPUT * 400), sorted_by_key(INPUT * 400)]
            for path, data in zip((first, second), inputs):
                with open(path, "wb") as f:
                    f.write(data)
            os.link(first, os.path.join(folder, "link"))  # other links: written in place
            controls = ["MERGE FIELDS=(1,2,CH,A)"]
            result = subprocess.run([PROGRAM, "merge", "--record-length", "20", "-c", controls[0], "--memory", "1M",
                                     "-o", first, first, second], capture_output=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            expected = job_model.run(job_model.parse_job(controls), inputs, LENGTH, "merge", {})[0]["main"]
            with open(os.path.join(folder, "link"), "rb") as f:
                self.assertEqual(f.read(), expected)

    def test_tie_reverse_keeps_the_last_record_of_each_key(self):
        with tempfile.TemporaryDirectory() as folder:
            data = os.path.join(folder, "in")
            with open(data, "wb") as f:
                f.write(INPUT)
            last = {}
            for r in records(INPUT):
                last[r[:2]] = r
            for memory in ([], ["--memory", "20K"]):
                with self.subTest(memory=memory):
                    result = subprocess.run([PROGRAM, "sort", "--record-length", "20", "-k", "0,2,char", "--unique",
                                             "--tie", "reverse"] + memory + [data], capture_output=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, b"".join(last[k] for k in sorted(last)))


class BadJobs(unittest.TestCase):
    def test_messages_and_nothing_written(self):
        for name, args, message in ERRORS:
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                data = os.path.join(folder, "in")
                with open(data, "wb") as f:
                    f.write(INPUT)
                out = os.path.join(folder, "out")
                result = subprocess.run([PROGRAM, "sort", "--record-length", "20", "-o", out] + args + [data],
                                        cwd=folder, capture_output=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(sorted(os.listdir(folder)), ["in"])

    def test_merge_input_out_of_order_names_input_and_record(self):
        with tempfile.TemporaryDirectory() as folder:
            good = os.path.join(folder, "good")
            bad = os.path.join(folder, "bad")
            with open(good, "wb") as f:
                f.write(SORTED_BY_KEY)
            with open(bad, "wb") as f:
                f.write(b"BB" + INPUT[2:LENGTH] + b"AA" + INPUT[LENGTH + 2:2 * LENGTH])
            result = subprocess.run([PROGRAM, "merge", "--record-length", "20", "-c", "MERGE FIELDS=(1,2,CH,A)",
                                     "-o", os.path.join(folder, "out"), good, bad], capture_output=True)
            self.assertEqual(result.returncode, 2)
            self.assertIn(b"'%s': record 2 is out of order" % bad.encode(), result.stderr)
            self.assertFalse(os.path.exists(os.path.join(folder, "out")))

    def test_a_bad_field_is_named_by_file_record_and_field_whatever_reaches_it(self):
        # 19,2 as PD is the record's letter and its line end: 'x' and 'y' give the
        # digits 7 8 or 7 9 and a positive sign, 'z' a digit nibble above 9.
        by_letter = sorted(records(INPUT), key=lambda r: (r[:2], r[18:19]))
        first_z = {"input": next(i for i, r in enumerate(records(INPUT)) if r[18:19] == b"z") + 1,
                   "merge": next(i for i, r in enumerate(by_letter) if r[18:19] == b"z") + 1}
        key = ", key 1 (18,2,packed,asc): the field is no packed value"
        field = ": the PD field at 19,2 holds no valid value of its format"
        cases = [
            ("sort key, records read as they are", "sort", ["SORT FIELDS=(19,2,PD,A)"], "input", key),
            ("sort key after INCLUDE", "sort", ["SORT FIELDS=(19,2,PD,A)", "INCLUDE COND=(1,1,CH,GE,C'A')"],
             "input", key),
            ("merge key that decides no order", "merge", ["MERGE FIELDS=(1,2,CH,A,19,2,PD,A)"], "merge",
             ", key 2 (18,2,packed,asc): the field is no packed value"),
            ("a condition's field where another operand decides", "copy",
             ["INCLUDE COND=(1,1,CH,GE,C'A',OR,19,2,PD,GT,0)"], "input", field),
            ("a sum field, most groups of one record", "sort", ["SORT FIELDS=(1,18,CH,A)", "SUM FIELDS=(19,2,PD)"],
             "input", field),
            ("an INREC field, read before the sort", "sort",
             ["INREC BUILD=(1,18,19,2,PD,TO=ZD,LENGTH=3)", "SORT FIELDS=(1,2,CH,A)"], "input",
             ": INREC" + field),
        ]
        for (name, command, controls, order, message), piped in itertools.product(cases, (False, True)):
            # A file is checked whole before any work; standard input as it is read.
            with self.subTest(job=name, piped=piped), tempfile.TemporaryDirectory() as folder:
                data = os.path.join(folder, "in")
                records_in = b"".join(by_letter) if order == "merge" else INPUT
                with open(data, "wb") as f:
                    f.write(records_in)
                args = [PROGRAM, command, "--record-length", "20", "-o", os.path.join(folder, "out")]
                for text in controls:
                    args += ["-c", text]
                result = subprocess.run(args + ([] if piped else [data]), input=records_in if piped else None,
                                        capture_output=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("'%s': record %d%s" % ("-" if piped else data, first_z[order], message),
                              result.stderr.decode())
                self.assertEqual(os.listdir(folder), ["in"])


# Records of every numeric key type, positions from 1: 1 a key letter, 2-9 a double
# (FLOAT), 10-11 a big-endian half (FLOAT-BE), 12-19 a time, 20-23 a float (FLOAT), 24 LF.
NUMBER_LENGTH = 24
NAN, INF = float("nan"), float("inf")
DOUBLES = [NAN, -NAN, INF, -INF, -0.0, 0.0, 0.5, -1.0, 3.0, 2.5, 1e300, 1.7e308, -1.7e308,
           15405113090475227611136.0, 2.0 ** -1074]
HALVES = [NAN, INF, -INF, 3.0, -3.0, 0.5, 60000.0, 65504.0, -0.0, 1.0 / 3]
TIMES = [-(1 << 63), -5, 0, 7, (1 << 63) - 1, 15405113090475227611136 % (1 << 63)]


def make_number_records(count, seed):
    rng = random.Random(seed)
    out = b""
    for _ in range(count):
        out += rng.choice(b"ABC").to_bytes(1, "big")
        out += struct.pack("<d", rng.choice(DOUBLES))
        out += struct.pack(">e", rng.choice(HALVES))
        out += struct.pack("<q", rng.choice(TIMES))
        out += struct.pack("<f", rng.choice([NAN, -INF, 0.5, 3.0, -1.0, 1e38, 3e38]))
        out += b"\n"
    return out


NUMBER_JOBS = [
    ("sort on a double, NaN last and equal to NaN", "sort", ["SORT FIELDS=(2,8,FLOAT,A)"]),
    ("sort on a time descending, then the letter", "sort", ["SORT FIELDS=(12,8,TIME,D,1,1,CH,A)"]),
    ("sort on a half and a float", "sort", ["SORT FIELDS=(10,2,FLOAT-BE,A,20,4,FLOAT,D)"]),
    ("NaN is above zero", "copy", ["INCLUDE COND=(2,8,FLOAT,GT,0)"]),
    ("NaN is not below zero; a time against a large whole number", "copy",
     ["INCLUDE COND=(2,8,FLOAT,LT,0,OR,12,8,TIME,GE,15405113090475227611136)"]),
    ("a double against a whole number past 2^64", "copy", ["INCLUDE COND=(2,8,FLOAT,EQ,15405113090475227611136)"]),
    ("fields of different float widths by value", "copy", ["INCLUDE COND=(2,8,FLOAT,EQ,20,4,FLOAT)"]),
    ("a half against a double, a time omitted", "copy",
     ["OMIT COND=(10,2,FLOAT-BE,NE,2,8,FLOAT,AND,12,8,TIME,LE,-5)"]),
    ("half sums: infinities and NaN carry, a finite total past 65504 overflows", "sort",
     ["SORT FIELDS=(1,1,CH,A)", "SUM FIELDS=(10,2,FLOAT-BE)"]),
    ("double and float sums in input order", "sort",
     ["SORT FIELDS=(1,1,CH,A,12,8,TIME,A)", "SUM FIELDS=(2,8,FLOAT,20,4,FLOAT)"]),
]


class NumbersOfEveryKeyType(unittest.TestCase):
    # Random records of the hard values against the model, with the memory small enough
    # for runs and merges and one to four threads.
    def test_random_records_match_the_model(self):
        settings = [[], ["--memory", "8K", "--threads", "1"], ["--memory", "8K", "--threads", "4"],
                    ["--memory", "20K", "--threads", "3"]]
        for seed in range(4):
            data = make_number_records(40 if seed == 0 else 1500, seed)
            for name, command, controls in NUMBER_JOBS:
                job = job_model.parse_job(controls)
                expected, overflows = job_model.run(job, [data], NUMBER_LENGTH, command, {})
                for options in settings if command == "sort" else settings[:1]:
                    with self.subTest(job=name, seed=seed, options=options), \
                            tempfile.TemporaryDirectory() as folder:
                        path = os.path.join(folder, "in")
                        with open(path, "wb") as f:
                            f.write(data)
                        args = [PROGRAM, command, "--record-length", str(NUMBER_LENGTH)] + options
                        for text in controls:
                            args += ["-c", text]
                        result = subprocess.run(args + [path], capture_output=True)
                        self.assertEqual(result.returncode, 1 if overflows else 0, result.stderr)
                        self.assertEqual(result.stdout, expected["main"])

    def test_twenty_thousand_half_floats_total_the_same_whatever_the_memory(self):
        data = (b"K" + struct.pack(">e", 3.0) + b"\n") * 20000
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in")
            with open(path, "wb") as f:
                f.write(data)
            for options in ([], ["--memory", "8K", "--threads", "1"], ["--memory", "64K", "--threads", "4"]):
                with self.subTest(options=options):
                    result = subprocess.run([PROGRAM, "sort", "--record-length", "4", "-c", "SORT FIELDS=(1,1,CH,A)",
                                             "-c", "SUM FIELDS=(2,2,FLOAT-BE)"] + options + [path],
                                            capture_output=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, b"K" + struct.pack(">e", 60000.0) + b"\n")

    def test_every_key_type_name_is_a_format_that_sorts_as_its_key(self):
        numbers = make_number_records(300, 9)
        # name as written, the records, their length, position from 1, field length
        cases = [("TIME", numbers, NUMBER_LENGTH, 12, 8), ("float", numbers, NUMBER_LENGTH, 2, 8),
                 ("Float-Be", numbers, NUMBER_LENGTH, 10, 2), ("uint", numbers, NUMBER_LENGTH, 2, 3),
                 ("INT", numbers, NUMBER_LENGTH, 12, 5), ("uint-be", numbers, NUMBER_LENGTH, 20, 4),
                 ("int-be", numbers, NUMBER_LENGTH, 2, 9), ("char", numbers, NUMBER_LENGTH, 1, 4),
                 ("packed", INPUT, LENGTH, 6, 3), ("zoned", INPUT, LENGTH, 3, 3), ("DECIMAL", INPUT, LENGTH, 13, 6)]
        for name, data, length, position, size in cases:
            with self.subTest(format=name):
                common = [PROGRAM, "sort", "--record-length", str(length)]
                by_statement = subprocess.run(common + ["-c", "SORT FIELDS=(%d,%d,%s,D)" % (position, size, name)],
                                              input=data, capture_output=True)
                by_key = subprocess.run(common + ["--key", "%d,%d,%s,desc" % (position - 1, size, name.lower())],
                                        input=data, capture_output=True)
                self.assertEqual(by_statement.returncode, 0, by_statement.stderr)
                self.assertEqual(by_key.returncode, 0, by_key.stderr)
                self.assertEqual(by_statement.stdout, by_key.stdout)


if __name__ == "__main__":
    unittest.main()
