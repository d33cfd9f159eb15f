"""Joins through the program against the independent model of the dialect (join_model):
JOINKEYS, JOIN and REFORMAT, the main task's statements on the joined records, the
messages of what is refused, and a randomized differential run. FIXREC_PROGRAM names the
program."""

import os
import random
import signal
import subprocess
import tempfile
import time
import unittest

import job_model
import job_runs
import join_model
from charset_model import Charset
from test_batch_jobs import PROGRAM, make_records

# F1 records (20 bytes), positions from 1:
#   1-2 key letters, 3-5 ZD, 6-8 PD, 9-10 BI, 11-12 FI, 13-18 CSF text, 19 a letter, 20 LF
F1_LENGTH = 20
# F2 records (12 bytes): 1-4 an id, 5-6 key letters, 7-9 ZD, 10-11 letters, 12 LF
F2_LENGTH = 12


def make_f2(count, seed, keys="ABCD"):
    rng = random.Random(seed)
    out = b""
    for i in range(count):
        key = (rng.choice(keys) + rng.choice(keys)).encode()
        zd = job_model.encode("ZD", 3, rng.randint(-300, 300))
        out += b"i%03d" % (i % 1000) + key + zd + rng.choice(["xy", "zz", "yx"]).encode() + b"\n"
    return out


F1 = make_records(40, 7, keys="ABCE")
F2 = make_f2(30, 8)
BY_KEY = b"".join(sorted((F1[i:i + F1_LENGTH] for i in range(0, len(F1), F1_LENGTH)), key=lambda r: r[:2]))
J1 = "JOINKEYS FILE=F1,FIELDS=(1,2,A)"
J2 = "JOINKEYS FILE=F2,FIELDS=(5,2,A)"
BOTH = "REFORMAT FIELDS=(F1:1,2,3,3,F2:1,4,7,3,?)"
LENGTHS = {"SORTJNF1": F1_LENGTH, "SORTJNF2": F2_LENGTH}
INPUTS = {"SORTJNF1": F1, "SORTJNF2": F2}

JOBS = [
    # (name, command, controls, inputs by name, their lengths, extra options)
    ("an inner join gives every pair of a key, F1 the major order", "copy", [J1, J2, BOTH], INPUTS, LENGTHS, []),
    ("a left outer join fills F2's fields with FILL", "copy",
     [J1, J2, "JOIN UNPAIRED,F1", "REFORMAT FIELDS=(F1:1,2,19,1,F2:1,4,?),FILL=C'*'"], INPUTS, LENGTHS, []),
    ("a right outer join, the joined records sorted", "sort",
     [J1, J2, "JOIN UNPAIRED,F2", "REFORMAT FIELDS=(F2:5,2,1,4,F1:3,3,?)", "SORT FIELDS=(10,1,CH,A,1,6,CH,D)"],
     INPUTS, LENGTHS, []),
    ("a full outer join split by its indicator", "copy",
     [J1, J2, "JOIN UNPAIRED", BOTH, "OUTFIL FNAMES=ONE,INCLUDE=(13,1,CH,EQ,C'1')",
      "OUTFIL FNAMES=TWO,INCLUDE=(13,1,CH,EQ,C'2')", "OUTFIL FNAMES=PAIRS,SAVE"],
     INPUTS, LENGTHS, ["--output", "ONE={ONE}", "--output", "TWO={TWO}", "--output", "PAIRS={PAIRS}"]),
    ("only F1's unpaired records, as they are", "copy", [J1, J2, "JOIN UNPAIRED,F1,ONLY"], INPUTS, LENGTHS, []),
    ("only the unpaired records of both, padded to the longer", "copy", [J1, J2, "JOIN UNPAIRED,ONLY"], INPUTS,
     LENGTHS, []),
    ("only F2's unpaired records, reformatted", "copy",
     [J1, J2, "JOIN UNPAIRED,F2,ONLY", "REFORMAT FIELDS=(F2:5,2,?,F1:1,2)"], INPUTS, LENGTHS, []),
    ("named inputs and two keys, the second descending", "copy",
     ["JOINKEYS F1=MASTER,FIELDS=(1,1,A,2,1,D)", "JOINKEYS F2=PULL,FIELDS=(5,1,A,6,1,D)",
      "JOIN UNPAIRED", "REFORMAT FIELDS=(F1:1,2,F2:5,2,1,4,?)"],
     {"MASTER": F1, "PULL": F2}, {"MASTER": F1_LENGTH, "PULL": F2_LENGTH}, []),
    ("zoned keys compare by value", "copy",
     ["JOINKEYS FILE=F1,FIELDS=(3,3,ZD,A)", "JOINKEYS FILE=F2,FIELDS=(7,3,ZD,A)", "JOIN UNPAIRED",
      "REFORMAT FIELDS=(F1:3,3,F2:7,3,?)"], INPUTS, LENGTHS, []),
    ("SORTED inputs are read as they stand", "copy",
     ["JOINKEYS FILE=F1,FIELDS=(1,2,A),SORTED", "JOINKEYS FILE=F2,FIELDS=(5,2,A),SORTED,NOSEQCK",
      "JOIN UNPAIRED,F1", BOTH],
     {"SORTJNF1": BY_KEY, "SORTJNF2": b"".join(sorted(
         (F2[i:i + F2_LENGTH] for i in range(0, len(F2), F2_LENGTH)), key=lambda r: r[4:6]))}, LENGTHS, []),
    ("INCLUDE and OMIT of each input", "copy",
     [J1 + ",INCLUDE=(19,1,CH,NE,C'x')", J2 + ",OMIT=(10,2,CH,EQ,C'zz',OR,7,3,ZD,LT,0)", "JOIN UNPAIRED", BOTH],
     INPUTS, LENGTHS, []),
    ("OMIT=ALL leaves F1's records unpaired", "copy",
     [J1, J2 + ",OMIT=ALL", "JOIN UNPAIRED,F1", "REFORMAT FIELDS=(F1:1,20)"], INPUTS, LENGTHS, []),
    ("the main task selects, reformats and sums the joined records", "sort",
     [J1, J2, BOTH, "INCLUDE COND=(3,3,ZD,GT,-200)", "INREC BUILD=(1,2,10,3)", "SORT FIELDS=(1,2,CH,D)",
      "SUM FIELDS=(3,3,ZD)"], INPUTS, LENGTHS, []),
    ("a deck of cards with remarks", "copy",
     ["* join the master to the pulls\n  JOINKEYS FILE=F1,FIELDS=(1,2,A)   the key\n"
      "  JOINKEYS FILE=F2,\n           FIELDS=(5,2,A)\n  REFORMAT FIELDS=(F1:1,2,?,\n            F2:1,4)\n"],
     INPUTS, LENGTHS, []),
]


class JoinJobs(unittest.TestCase):
    def run_job(self, folder, command, controls, inputs, lengths, extra=(), common_length=False, output=None,
                prepare=None):
        named = {}
        args = [PROGRAM, command, "-o", output or os.path.join(folder, "main")]
        for name, data in inputs.items():
            path = os.path.join(folder, "in-" + name)
            with open(path, "wb") as f:
                f.write(data)
            args += ["--input", "%s=%s" % (name, path)]
        if common_length:
            args += ["--record-length", str(common_length)]
        else:
            for name, length in lengths.items():
                args += ["--record-length", "%s=%d" % (name, length)]
        for text in controls:
            args += ["-c", text]
        args += job_runs.labelled(folder, extra, named)
        if prepare:
            prepare()  # with the inputs in place
        result = subprocess.run(args, cwd=folder, capture_output=True)
        return result, named

    def check(self, folder, result, named, expected):
        self.assertEqual(result.returncode, 0, result.stderr)
        job_runs.assert_outputs(self, folder, named, expected)

    def test_joins_match_the_model(self):
        for name, command, controls, inputs, lengths, extra in JOBS:
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                expected = join_model.run(controls, inputs, lengths, command)
                self.assertTrue(expected["main"] or any(expected.get(n) for n in ("ONE", "TWO", "PAIRS")),
                                "the job writes something")
                result, named = self.run_job(folder, command, controls, inputs, lengths, extra)
                self.check(folder, result, named, expected)
                self.assertEqual(sorted(f for f in os.listdir(folder) if not f.startswith("in-")),
                                 sorted(["main"] + list(named)), "no temporary file left")

    def test_one_record_length_serves_both_inputs(self):
        controls = [J1, "JOINKEYS FILE=F2,FIELDS=(1,2,A)", "JOIN UNPAIRED", "REFORMAT FIELDS=(F1:1,4,F2:19,2,?)"]
        other = make_records(25, 9, keys="ABD")
        inputs = {"SORTJNF1": F1, "SORTJNF2": other}
        with tempfile.TemporaryDirectory() as folder:
            result, named = self.run_job(folder, "copy", controls, inputs, {}, common_length=F1_LENGTH)
            expected = join_model.run(controls, inputs, {n: F1_LENGTH for n in inputs}, "copy")
            self.check(folder, result, named, expected)

    def test_ebcdic_records_get_an_ebcdic_fill_and_indicator(self):
        ebcdic = Charset(37)
        f1 = b"".join(ebcdic.text(t) for t in ("A1", "B1", "C1"))
        f2 = b"".join(ebcdic.text(t) for t in ("B2", "D2"))
        inputs = {"SORTJNF1": f1, "SORTJNF2": f2}
        for reformat, fill in (("REFORMAT FIELDS=(F1:1,2,F2:1,2,?)", " "),
                               ("REFORMAT FIELDS=(F1:1,2,F2:1,2,?),FILL=C'*'", "*")):
            controls = ["JOINKEYS FILE=F1,FIELDS=(1,1,A)", "JOINKEYS FILE=F2,FIELDS=(1,1,A)", "JOIN UNPAIRED",
                        reformat]
            with self.subTest(fill=fill), tempfile.TemporaryDirectory() as folder:
                result, named = self.run_job(folder, "copy", controls, inputs, {}, common_length=2,
                                             extra=["--charset", "ebcdic"])
                expected = join_model.run(controls, inputs, {n: 2 for n in inputs}, "copy", ebcdic)
                self.assertIn(ebcdic.text(fill * 2), expected["main"])
                self.check(folder, result, named, expected)

    def test_refused_joins_name_the_reason_and_write_nothing(self):
        sorted_f2 = "JOINKEYS FILE=F2,FIELDS=(5,2,A),SORTED"
        # The second record's key is before the first's.
        unsorted = {"SORTJNF1": F1, "SORTJNF2": b"i000BB123xy\ni001AA123xy\ni002CC123xy\n"}
        cases = [
            # (controls, inputs, lengths, extra options, command, expected in the message, the model refuses too)
            ([J1, BOTH], INPUTS, LENGTHS, [], "copy", b"a join needs a JOINKEYS for F1 and one for F2", True),
            ([J1, J2, BOTH], {"SORTJNF1": F1}, LENGTHS, [], "copy", b"needs --input SORTJNF2=PATH", False),
            ([J1, J2, BOTH], dict(INPUTS, EXTRA=F2), LENGTHS, [], "copy", b"--input EXTRA=", False),
            ([J1, "JOINKEYS F2=PULL,FIELDS=(5,2,A)", BOTH], {"SORTJNF1": F1}, {"SORTJNF1": 20, "PULL": 12}, [],
             "copy",
             b"the join input PULL needs --input PULL=PATH", False),
            ([J1, sorted_f2, BOTH], unsorted, LENGTHS, [], "copy", b"record 2 is out of order", True),
            ([J1, "JOINKEYS FILE=F2,FIELDS=(5,1,A)", BOTH], INPUTS, LENGTHS, [], "copy",
             b"keys that pair up have the same length", True),
            ([J1, "JOINKEYS FILE=F2,FIELDS=(5,2,D)", BOTH], INPUTS, LENGTHS, [], "copy",
             b"keys that pair up have the same format and order", True),
            ([J1, J2], INPUTS, LENGTHS, [], "copy", b"needs REFORMAT FIELDS=", True),
            ([J1, J2, "REFORMAT FIELDS=(F1:1,2,F2:10,4)"], INPUTS, LENGTHS, [], "copy",
             b"past the end of the F2 record", True),
            ([J1, "JOINKEYS FILE=F2,FIELDS=(12,2,A)", BOTH], INPUTS, LENGTHS, [], "copy",
             b"past the end of the F2 record", True),
            ([J1, J2, BOTH], INPUTS, {"SORTJNF1": F1_LENGTH}, [], "copy",
             b"the join input SORTJNF2 needs --record-length", False),
            ([J1, J2, BOTH], INPUTS, dict(LENGTHS, OTHER=5), [], "copy", b"--record-length OTHER=5 names no JOINKEYS",
             False),
            ([J1, J2, BOTH], INPUTS, LENGTHS, ["in-SORTJNF1"], "copy", b"give no other input file", False),
            ([J1, J2, BOTH], INPUTS, LENGTHS, [], "merge", b"merge takes no option '--input'", False),
            ([J1, J1, J2, BOTH], INPUTS, LENGTHS, [], "copy", b"JOINKEYS of F1 is given twice", False),
            ([J1 + ",NOSEQCK", J2, BOTH], INPUTS, LENGTHS, [], "copy", b"NOSEQCK goes with SORTED", False),
            ([J1, J2, "REFORMAT FIELDS=(1,2)"], INPUTS, LENGTHS, [], "copy", b"expected F1: or F2:", True),
            (["JOINKEYS FILE=F1,FIELDS=(1,2,A),TYPE=V", J2, BOTH], INPUTS, LENGTHS, [], "copy",
             b"TYPE=V is not supported yet", False),
            (["SORT FIELDS=COPY"], INPUTS, LENGTHS, [], "copy", b"these statements have no JOINKEYS", False),
        ]
        for controls, inputs, lengths, extra, command, message, model_refuses in cases:
            with self.subTest(message=message), tempfile.TemporaryDirectory() as folder:
                if model_refuses:
                    by_name = dict(LENGTHS, **lengths)
                    self.assertRaises(job_model.ModelError, join_model.run, controls, inputs, by_name, command)
                result, _ = self.run_job(folder, command, controls, inputs, lengths, extra)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "main")))
                self.assertEqual([f for f in os.listdir(folder) if not f.startswith("in-")], [],
                                 "no temporary file left")

    def test_large_inputs_are_sorted_in_runs(self):
        # Thousands of records under a few kilobytes of memory: each input is sorted in
        # many runs, merged, and the join is still the model's.
        f1 = make_records(3000, 21, keys="ABCDEFGH")
        f2 = make_f2(2500, 22, keys="ABCDEFGHJ")
        inputs = {"SORTJNF1": f1, "SORTJNF2": f2}
        controls = [J1, J2, "JOIN UNPAIRED", BOTH, "SORT FIELDS=(13,1,CH,A,1,2,CH,D)"]
        expected = join_model.run(controls, inputs, LENGTHS, "sort")
        for extra in (["--memory", "8K", "--threads", "1"], ["--memory", "20K", "--threads", "3"], []):
            with self.subTest(extra=extra), tempfile.TemporaryDirectory() as folder:
                result, named = self.run_job(folder, "sort", controls, inputs, LENGTHS, extra)
                self.check(folder, result, named, expected)

    def test_joins_cut_into_parts_for_many_threads_match_the_model(self):
        # The pairs are made by as many threads as asked, each on a stretch of both inputs
        # cut at a common key: keys of many pairs (few key values) and keys of one or two
        # records (zoned values), with unpaired records on both sides of every cut, an
        # input without records, and more threads than records. The output, a file or a
        # pipe, holds the join on one thread.
        many = (make_records(1500, 31, keys="ABCDEF"), make_f2(1200, 32, keys="BCDEFG"))
        distinct = (make_records(900, 33), make_f2(700, 34))
        few = (make_records(3, 35, keys="AB"), make_f2(5, 36, keys="AB"))
        zoned = ["JOINKEYS FILE=F1,FIELDS=(3,3,ZD,A)", "JOINKEYS FILE=F2,FIELDS=(7,3,ZD,A)"]
        cases = [
            # (why, inputs, controls)
            ("many pairs a key", many, [J1, J2, BOTH]),
            ("many pairs a key, unpaired of both", many, [J1, J2, "JOIN UNPAIRED", BOTH]),
            ("one or two records a key, unpaired of F1", distinct, zoned + ["JOIN UNPAIRED,F1", "REFORMAT FIELDS=(F1:3,3,F2:1,4,?)"]),
            ("one or two records a key, descending", distinct,
             ["JOINKEYS FILE=F1,FIELDS=(3,3,ZD,D)", "JOINKEYS FILE=F2,FIELDS=(7,3,ZD,D)", "JOIN UNPAIRED,F2", BOTH]),
            ("only the unpaired, as they are", distinct, zoned + ["JOIN UNPAIRED,ONLY"]),
            ("F2 without records", (many[0], b""), [J1, J2, "JOIN UNPAIRED,F1", BOTH]),
            ("F1 without records", (b"", many[1]), [J1, J2, "JOIN UNPAIRED", BOTH]),
            ("fewer records than threads", few, [J1, J2, "JOIN UNPAIRED", BOTH]),
            ("an OUTREC of each joined record", many, [J1, J2, BOTH, "OUTREC BUILD=(13,1,C'-',1,12)"]),
        ]
        for why, (f1, f2), controls in cases:
            inputs = {"SORTJNF1": f1, "SORTJNF2": f2}
            controls = controls + ["SORT FIELDS=COPY"]
            expected = join_model.run(controls, inputs, LENGTHS, "sort")
            if why != "F1 without records":
                self.assertTrue(expected["main"], why)
            for threads in ("1", "2", "5", "16"):
                with self.subTest(why=why, threads=threads), tempfile.TemporaryDirectory() as folder:
                    result, named = self.run_job(folder, "sort", controls, inputs, LENGTHS, ["--threads", threads])
                    self.check(folder, result, named, expected)
            with self.subTest(why=why, output="pipe"), tempfile.TemporaryDirectory() as folder:
                result, _ = self.run_job(folder, "sort", controls, inputs, LENGTHS, ["--threads", "7"], output="-")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, expected["main"])

    def test_a_bad_field_met_on_many_threads_names_its_record(self):
        # F2's zoned field is FILL for the unpaired F1 records: the OUTREC that edits it
        # fails at the first of them, the same record on one thread as on many.
        f1, f2 = make_records(900, 41, keys="BCDEFH"), make_f2(700, 42, keys="BCDEFG")
        inputs = {"SORTJNF1": f1, "SORTJNF2": f2}
        controls = [J1, J2, "JOIN UNPAIRED,F1", "REFORMAT FIELDS=(F1:1,2,3,3,F2:1,4,7,3,?),FILL=C'x'",
                    "SORT FIELDS=COPY"]
        joined = join_model.run(controls, inputs, LENGTHS, "sort")["main"]
        first_unpaired = next(i for i in range(0, len(joined), 13) if joined[i + 12:i + 13] == b"1") // 13 + 1
        self.assertGreater(first_unpaired, 1, "paired records come before it")
        for threads in ("1", "16"):
            with self.subTest(threads=threads), tempfile.TemporaryDirectory() as folder:
                result, _ = self.run_job(folder, "sort", controls + ["OUTREC BUILD=(10,3,ZD,EDIT=(TTT))"], inputs,
                                         LENGTHS, ["--threads", threads])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"record %d after the copy: OUTREC: the ZD field at 10,3" % first_unpaired, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "main")))

    def test_an_output_written_in_place_into_an_input(self):
        # The output is F1 itself, with another link, so it is written in place. F1 read
        # as it stands (SORTED) would be overwritten before it is read: refused, F1 left as
        # it was; sorted, F1 is read whole first and the join is the model's.
        data = F1 * 3000  # 2.4 MB: more than is read of it before the output is opened
        by_key = b"".join(sorted((data[i:i + F1_LENGTH] for i in range(0, len(data), F1_LENGTH)), key=lambda r: r[:2]))
        for sorted_, expected_status in ((",SORTED", 2), ("", 0)):
            controls = [J1 + sorted_, J2, "REFORMAT FIELDS=(F1:1,20)", "SORT FIELDS=COPY"]
            inputs = {"SORTJNF1": by_key, "SORTJNF2": F2}
            with self.subTest(sorted=sorted_), tempfile.TemporaryDirectory() as folder:
                first = os.path.join(folder, "in-SORTJNF1")
                link = os.path.join(folder, "link")
                result, _ = self.run_job(folder, "sort", controls, inputs, LENGTHS, (),
                                         output=first, prepare=lambda: os.link(first, link))
                self.assertEqual(result.returncode, expected_status, result.stderr)
                with open(link, "rb") as f:
                    written = f.read()
                if expected_status:
                    self.assertIn(b"cannot join into", result.stderr)
                    self.assertIn(b"in place", result.stderr)
                    self.assertEqual(written, by_key)
                else:
                    self.assertEqual(written, join_model.run(controls, inputs, LENGTHS, "sort")["main"])

    def test_a_signal_while_the_inputs_are_read_leaves_no_file(self):
        # F2 is a pipe that stays open: the join waits on it with F1 sorted into temporary
        # runs (a small --memory) until SIGTERM ends it.
        with tempfile.TemporaryDirectory() as folder:
            work = os.path.join(folder, "work")
            os.mkdir(work)
            first = os.path.join(folder, "f1")
            with open(first, "wb") as f:
                f.write(make_records(2000, 5))
            pipe = os.path.join(folder, "f2")
            os.mkfifo(pipe)
            output = os.path.join(folder, "out")
            process = subprocess.Popen(
                [PROGRAM, "sort", "--record-length", "SORTJNF1=20", "--record-length", "SORTJNF2=12",
                 "--input", "SORTJNF1=" + first, "--input", "SORTJNF2=" + pipe, "--memory", "8K", "-T", work,
                 "-c", J1, "-c", J2, "-c", BOTH, "-o", output], stderr=subprocess.PIPE)
            writer = open(pipe, "wb")  # the program opens it for reading meanwhile
            try:
                writer.write(F2)
                writer.flush()
                time.sleep(0.5)
                self.assertIsNone(process.poll(), "the join waits for the rest of F2")
                process.send_signal(signal.SIGTERM)
                _, error = process.communicate(timeout=60)
            finally:
                writer.close()
            self.assertEqual(process.returncode, -signal.SIGTERM, error)
            self.assertEqual(os.listdir(work), [])
            self.assertEqual(sorted(os.listdir(folder)), ["f1", "f2", "work"])

    def test_random_joins_match_the_model(self):
        rng = random.Random(int(os.environ.get("FIXREC_JOIN_SEED", "35")))
        for round_ in range(60):
            f1 = make_records(rng.randint(0, 60), rng.randint(0, 10 ** 6), keys=rng.choice(["AB", "ABC", "ABCE"]))
            f2 = make_f2(rng.randint(0, 50), rng.randint(0, 10 ** 6), keys=rng.choice(["AB", "ABCD", "BCDE"]))
            key_sets = [("1,2", "5,2"), ("1,1", "5,1"), ("2,1", "6,1"), ("3,3,ZD", "7,3,ZD")]
            keys = rng.sample(key_sets, rng.randint(1, 2))
            orders = [rng.choice("AD") for _ in keys]
            sides = []
            for side, data, length, at in (("F1", f1, F1_LENGTH, 0), ("F2", f2, F2_LENGTH, 4)):
                fields = ",".join("%s,%s" % (k[0 if side == "F1" else 1], o) for k, o in zip(keys, orders))
                text = "JOINKEYS FILE=%s,FIELDS=(%s)" % (side, fields)
                if rng.random() < 0.25:
                    text += ",INCLUDE=(%d,1,CH,NE,C'%s')" % (at + 2, rng.choice("ABC"))
                sides.append(text)
            join = rng.choice([None, "JOIN UNPAIRED", "JOIN UNPAIRED,F1", "JOIN UNPAIRED,F2", "JOIN UNPAIRED,ONLY",
                               "JOIN UNPAIRED,F1,ONLY", "JOIN UNPAIRED,F2,ONLY"])
            pieces = rng.sample(["F1:1,2", "F1:3,3", "F1:19,2", "F2:1,4", "F2:5,2", "F2:7,5", "?"], rng.randint(1, 4))
            reformat = "REFORMAT FIELDS=(%s)" % ",".join(pieces)
            if rng.random() < 0.3:
                reformat += ",FILL=C'%s'" % rng.choice("#.-")
            controls = sides + ([join] if join else [])
            if not (join and join.endswith("ONLY")) or rng.random() < 0.5:
                controls.append(reformat)
            command = rng.choice(["copy", "sort"])
            extra = []
            if command == "sort":
                controls.append(rng.choice(["SORT FIELDS=COPY", "SORT FIELDS=(1,1,CH,%s)" % rng.choice("AD")]))
                extra = rng.choice([[], ["--memory", "8K", "--threads", "2"]])
            inputs = {"SORTJNF1": f1, "SORTJNF2": f2}
            with self.subTest(round=round_, controls=controls), tempfile.TemporaryDirectory() as folder:
                expected = join_model.run(controls, inputs, LENGTHS, command)
                result, named = self.run_job(folder, command, controls, inputs, LENGTHS, extra)
                self.check(folder, result, named, expected)


if __name__ == "__main__":
    unittest.main()
