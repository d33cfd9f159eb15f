"""The statements that skip, stop, sum and rewrite VB records, run through fixrec against
the independent model of variable_model.py: random jobs over random VB records made by a
generator of the tests' own (short records among them, the descriptor word at every
offset of the file), then the faults a job on VB records must stop at with nothing
written. FIXREC_PROGRAM names the program."""

import os
import random
import subprocess
import tempfile
import unittest

import variable_model
from variable_model import split_vb, vb

PROGRAM = os.environ.get("FIXREC_PROGRAM", "fixrec")
LONGEST = 24  # the record length of the VB files, with the descriptor word


def random_record(rng):
    """A VB record: a key of two letters at 5, a zoned number at 7-9, a binary one at
    10-11, then letters; cut anywhere, so that some hold their fields only in part."""
    data = bytes(rng.choice(b"AB") for _ in range(2)) + \
        str(rng.randint(0, 999 if rng.random() < 0.2 else 99)).rjust(3, "0").encode() + \
        rng.randint(0, 300).to_bytes(2, "big") + \
        bytes(rng.choice(b"AB ") for _ in range(LONGEST - 11))
    return vb(data[:rng.choice([rng.randint(0, 7), LONGEST - 4, rng.randint(7, LONGEST - 4)])])


def random_condition(rng, shift):
    p = rng.randint(5, LONGEST - 1)
    leaf = "%d,1,CH,%s,C'%s'" % (p + shift, rng.choice(["EQ", "NE"]), rng.choice("AB"))
    if rng.random() < 0.5:
        leaf += ",OR,%d,2,BI,GT,X'0080'" % (10 + shift)
    return leaf


# Reformats that keep the records' own fields where they were (the shift says how far
# they move) and take records of any length.
INRECS = [("INREC BUILD=(1,4,5)", 0), ("INREC BUILD=(1,4,C'#',5)", 1),
          ("INREC BUILD=(1,4,C'%',X'00',5)", 2)]
OUTRECS = ["OUTREC BUILD=(1,4,C'<',5)", "OUTREC OVERLAY=(6:C'*')",
           "OUTREC OVERLAY=(5:X'41',30:C'END')", "OUTREC BUILD=(1,4,7:5)",
           "OUTREC IFTHEN=(WHEN=(5,1,CH,EQ,C'A'),BUILD=(1,4,C'a',5)),"
           "IFTHEN=(WHEN=(6,1,CH,EQ,C'B'),OVERLAY=(12:C'b')),IFTHEN=(WHEN=NONE,BUILD=(1,4))",
           "OUTREC IFTHEN=(WHEN=INIT,BUILD=(1,4,C'i',5)),"
           "IFTHEN=(WHEN=(6,1,CH,EQ,C'A'),OVERLAY=(5:C'A'),HIT=NEXT),"
           "IFTHEN=(WHEN=(7,1,CH,EQ,C'B',OR,9,1,CH,GT,C'5'),BUILD=(1,4,C'x',5))"]


def random_job(rng):
    controls, names = [], []
    shift = 0
    if rng.random() < 0.4:
        inrec, shift = rng.choice(INRECS)
        controls.append(inrec)
    copy = rng.random() < 0.2
    if copy:
        controls.append("OPTION COPY")
    else:
        keys = ["%d,2,CH,%s" % (5 + shift, rng.choice("AD"))]
        if rng.random() < 0.3:
            keys.insert(0, "1,2,BI,A")  # the descriptor word: the records' lengths
        controls.append("SORT FIELDS=(%s)" % ",".join(keys))
    controls.append("OPTION VLSHRT")
    if rng.random() < 0.4:
        controls.append("OPTION SKIPREC=%d" % rng.randint(0, 40))
    if rng.random() < 0.4:
        controls.append("OPTION STOPAFT=%d" % rng.randint(0, 150))
    if rng.random() < 0.5:
        controls.append("%s COND=(%s)" % (rng.choice(["INCLUDE", "OMIT"]),
                                          random_condition(rng, 0)))
    if not copy and rng.random() < 0.7:
        controls.append(rng.choice(["SUM FIELDS=NONE",
                                    "SUM FIELDS=(%d,3,ZD)" % (7 + shift),
                                    "SUM FIELDS=(%d,3,ZD,%d,2,BI)" % (7 + shift, 10 + shift)]))
    if rng.random() < 0.5:
        controls.append(rng.choice(OUTRECS))
        shift = None  # the OUTFILs below see the rebuilt records
    for name, outfil in [("V", "BUILD=(1,4,C'[',5,3,C']',12),VLFILL=C'.'"),
                         ("F", "VTOF,BUILD=(5,6,C'|',1,2,C'|')"),
                         ("G", "CONVERT,OUTREC=(5,10),VLFILL=X'FF'"),
                         ("T", "VLTRIM=C' '"),
                         ("W", "OVERLAY=(8:C'-',20:1,2)")]:
        if rng.random() < 0.3:
            select = ""
            if rng.random() < 0.5:
                select = ",INCLUDE=(%s)" % random_condition(rng, 0)
            controls.append("OUTFIL FNAMES=%s,%s%s" % (name, outfil, select))
            names.append(name)
    return controls, names


class VariableStatements(unittest.TestCase):
    def run_program(self, folder, args, data, names=()):
        path = os.path.join(folder, "in")
        with open(path, "wb") as f:
            f.write(data)
        outputs = {"main": os.path.join(folder, "out")}
        for name in names:
            outputs[name] = os.path.join(folder, name.lower())
        command = [PROGRAM] + args + ["-o", outputs["main"]]
        for name in names:
            command += ["--output", "%s=%s" % (name, outputs[name])]
        result = subprocess.run(command + [path], capture_output=True)
        return result, outputs

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def vb_args(self, command, controls):
        memory = ["--memory", "64K"] if command != "copy" else []  # runs on the disk
        return [command, "--record-format", "VB", "--record-length", str(LONGEST)] + memory + \
            [a for c in controls for a in ("-c", c)]

    def test_random_vb_statement_jobs_match_the_model(self):
        rng = random.Random(45)
        for _ in range(80):
            records = [random_record(rng) for _ in range(rng.randint(0, 250))]
            controls, names = random_job(rng)
            job = variable_model.parse_job(controls)
            expected = variable_model.run(job, records, LONGEST)
            command = "copy" if "OPTION COPY" in controls else "sort"
            with self.subTest(job=controls), tempfile.TemporaryDirectory() as folder:
                result, outputs = self.run_program(folder, self.vb_args(command, controls),
                                                   b"".join(records), names)
                self.assertIn(result.returncode, (0, 1), result.stderr)
                self.assertEqual(split_vb(self.read(outputs["main"])), expected["main"])
                for name in names:
                    got = self.read(outputs[name])
                    if name in ("F", "G"):  # fixed-length records of the VTOF's BUILD
                        self.assertEqual(got, b"".join(expected[name]), name)
                    else:
                        self.assertEqual(split_vb(got), expected[name], name)

    def test_merges_of_staged_vb_inputs_match_the_model(self):
        # SKIPREC, STOPAFT and INREC stage each input on its own; the merge still checks
        # each input's order and takes the skip across them as one stream.
        rng = random.Random(46)
        for n in range(12):
            inrec, shift = INRECS[n % len(INRECS)]
            keys = [(5, 2, "CH", False)]
            inputs = [sorted((random_record(rng) for _ in range(rng.randint(0, 60))),
                             key=lambda r: variable_model.key_of(keys, r)) for _ in range(3)]
            controls = ["MERGE FIELDS=(%d,2,CH,A)" % (5 + shift), "OPTION VLSHRT", inrec,
                        "OPTION SKIPREC=%d" % rng.randint(0, 30),
                        "SUM FIELDS=(%d,3,ZD)" % (7 + shift)]
            if n % 2:
                controls.append("OPTION STOPAFT=%d" % rng.randint(0, 100))
            expected = variable_model.run(variable_model.parse_job(controls),
                                          [r for i in inputs for r in i], LONGEST)
            with self.subTest(job=controls), tempfile.TemporaryDirectory() as folder:
                paths = []
                for i, records in enumerate(inputs):
                    paths.append(os.path.join(folder, "in%d" % i))
                    with open(paths[-1], "wb") as f:
                        f.write(b"".join(records))
                out = os.path.join(folder, "out")
                result = subprocess.run([PROGRAM] + self.vb_args("merge", controls) +
                                        ["-o", out] + paths, capture_output=True)
                self.assertIn(result.returncode, (0, 1), result.stderr)
                self.assertEqual(split_vb(self.read(out)), expected["main"])
        # An input out of order is named, even when staged.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in")
            with open(path, "wb") as f:
                f.write(vb(b"BB001") + vb(b"AA001"))
            result = subprocess.run([PROGRAM] + self.vb_args(
                "merge", ["MERGE FIELDS=(5,2,CH,A)", "OPTION SKIPREC=0,STOPAFT=5"]) +
                ["-o", os.path.join(folder, "out"), path], capture_output=True)
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertIn(("'%s': record 2 is out of order" % path).encode(), result.stderr)

    def test_a_file_cut_anywhere_is_a_whole_file_or_names_the_cut_record(self):
        # Every byte of the file as the end: between records, the job runs on the records
        # before it; inside one (its descriptor word too), that record is named and
        # nothing is written.
        records = [vb(d) for d in [b"BB004", b"AA001x", b"", b"AA002", b"B"]]
        data = b"".join(records)
        starts = [sum(len(r) for r in records[:i]) for i in range(len(records) + 1)]
        controls = ["SORT FIELDS=(5,2,CH,A)", "OPTION VLSHRT,SKIPREC=1", "SUM FIELDS=(7,3,ZD)",
                    "OUTREC BUILD=(1,4,C'>',5)"]
        job = variable_model.parse_job(controls)
        for cut in range(len(data) + 1):
            with self.subTest(cut=cut), tempfile.TemporaryDirectory() as folder:
                result, outputs = self.run_program(folder, self.vb_args("sort", controls),
                                                   data[:cut])
                if cut in starts:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    whole = records[:starts.index(cut)]
                    self.assertEqual(split_vb(self.read(outputs["main"])),
                                     variable_model.run(job, whole, LONGEST)["main"])
                else:
                    self.assertEqual(result.returncode, 2, result.stderr)
                    number = max(i for i, start in enumerate(starts) if start < cut) + 1
                    self.assertIn("'%s': record %d" % (os.path.join(folder, "in"), number),
                                  result.stderr.decode())
                    self.assertFalse(os.path.exists(outputs["main"]))

    def test_sum_keeps_records_that_hold_a_sum_field_only_in_part_apart(self):
        # Records with equal keys: the short one is never summed, and each record it
        # meets stays too; with --duplicates the summed-away records are written.
        cases = [
            [b"AA005", b"AA00", b"AA007", b"AA001"],
            [b"AA0", b"AA005", b"AA007"],
            [b"AA005", b"AA007", b"AA", b"AA", b"AA002"],
            [b"BB9", b"AA100", b"BB200", b"AA001xyz", b"BB3"],
        ]
        controls = ["SORT FIELDS=(5,2,CH,A)", "SUM FIELDS=(7,3,ZD)", "OPTION VLSHRT"]
        for data in cases:
            records = [vb(d) for d in data]
            expected = variable_model.run(variable_model.parse_job(controls), records, LONGEST)
            with self.subTest(records=data), tempfile.TemporaryDirectory() as folder:
                dropped = os.path.join(folder, "dropped")
                result, outputs = self.run_program(
                    folder, self.vb_args("sort", controls) + ["--duplicates", dropped],
                    b"".join(records))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(split_vb(self.read(outputs["main"])), expected["main"])
                self.assertEqual(split_vb(self.read(dropped)), expected["dropped"])

    def test_ftov_writes_vb_records_of_fixed_length_ones(self):
        records = [b"AB   ", b"CD X ", b"     ", b"EFGHI"]
        for outfil in ["FTOV", "FTOV,VLTRIM=C' '", "FTOV,BUILD=(2,3,C'!')",
                       "FTOV,OUTREC=(1,2,3X),VLTRIM=X'40'", "FTOV,BUILD=(4,2),VLTRIM=C' '"]:
            controls = ["SORT FIELDS=(1,5,CH,D)", "OUTFIL FNAMES=V," + outfil]
            job = variable_model.parse_job(controls)
            ordered = sorted(records, reverse=True)
            expected = [variable_model.outfil_record(job["outfils"][0], r) for r in ordered]
            with self.subTest(outfil=outfil), tempfile.TemporaryDirectory() as folder:
                result, outputs = self.run_program(
                    folder, ["sort", "--record-length", "5"] +
                    [a for c in controls for a in ("-c", c)], b"".join(records), ["V"])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(split_vb(self.read(outputs["V"])), expected)
                self.assertEqual(self.read(outputs["main"]), b"".join(ordered))

    def test_faults_stop_the_job_with_nothing_written(self):
        good = [vb(b"AA005"), vb(b"BB007xyz")]
        # (statements, records, what the message says)
        cases = [
            # No VLSHRT: a record that holds a sum field only in part is an error.
            (["SORT FIELDS=(5,2,CH,A)", "SUM FIELDS=(7,3,ZD)"], good + [vb(b"AA00")],
             "'%s': record 3: the VB record of 8 bytes does not wholly hold the sum fields"),
            (["SORT FIELDS=(5,2,CH,A)", "SUM FIELDS=(7,3,ZD)", "OPTION SKIPREC=1"],
             good + [vb(b"AA0")], "'%s': record 3: the VB record of 7 bytes"),
            # A sum field that holds no number names its record.
            (["SORT FIELDS=(5,2,CH,A)", "SUM FIELDS=(7,3,ZD)"], good + [vb(b"CC0x1")],
             "'%s': record 3: "),
            # A field of INREC past the end of the record.
            (["SORT FIELDS=(5,2,CH,A)", "INREC BUILD=(1,4,5,6)"], good,
             "'%s': record 1: INREC: a field ends at byte 10, past the end of the VB record "
             "of 9 bytes"),
            # A key past the end of a record after INREC, without VLSHRT.
            (["SORT FIELDS=(5,4,CH,A)", "INREC BUILD=(1,4,5)"], [vb(b"A")] + good,
             "'%s': record 1 is 5 bytes long after INREC, too short for the keys, which need 8"),
            # OUTREC has no fill byte; the record is named by its place after the sort.
            (["SORT FIELDS=(5,2,CH,D)", "OUTREC BUILD=(1,4,10,2)"], good,
             "record 2 after the sort: OUTREC: a field ends at byte 11"),
            (["SORT FIELDS=(5,2,CH,A)", "OUTFIL FNAMES=V,BUILD=(1,4,5,20)"], good,
             "record 1 after the sort: OUTFIL: a field ends at byte 24"),
            # A key that holds no value of its type, in records that are staged.
            (["SORT FIELDS=(5,2,PD,A)", "OPTION SKIPREC=1"],
             [vb(b"\x12\x3c"), vb(b"\x1a\x3c"), vb(b"\x12\x3c")],
             "'%s': record 2, key 1 (4,2,packed,asc): the field is no packed value"),
            (["MERGE FIELDS=(6,1,CH,A)", "INREC BUILD=(1,4,C'#',5)"],
             [vb(b"B"), vb(b"A")], "'%s': record 2 is out of order"),
            # A file cut inside a record, with statements that stage the records.
            (["SORT FIELDS=(5,2,CH,A)", "OPTION STOPAFT=1"], good + [vb(b"CC001")[:-2]],
             "'%s': record 3"),
            (["OPTION COPY", "OUTREC BUILD=(1,4,5)"], [b"\x00\x03\x00\x00"] + good,
             "'%s': record 1"),
        ]
        for controls, records, message in cases:
            with self.subTest(job=controls), tempfile.TemporaryDirectory() as folder:
                command = "copy" if "OPTION COPY" in controls else \
                    "merge" if controls[0].startswith("MERGE") else "sort"
                names = ["V"] if any("FNAMES=V" in c for c in controls) else []
                result, outputs = self.run_program(folder, self.vb_args(command, controls),
                                                   b"".join(records), names)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message.replace("%s", os.path.join(folder, "in")),
                              result.stderr.decode())
                for path in outputs.values():
                    self.assertFalse(os.path.exists(path), path)

    def test_statements_that_do_not_fit_vb_records_are_refused(self):
        cases = [
            (["OUTREC BUILD=(5,10)"], "a BUILD of VB records starts with 1,4"),
            (["OUTREC BUILD=(1,2,5,10)"], "a BUILD of VB records starts with 1,4"),
            (["OUTREC BUILD=(1:5)"], "a BUILD of VB records starts with 1,4"),
            (["SUM FIELDS=(3,2,BI)"], "a sum field of VB records lies after bytes 1-4"),
            (["INREC OVERLAY=(3:C'x')"], "an OVERLAY of VB records leaves bytes 1-4"),
            (["OUTREC OVERLAY=(C'x')"], "an OVERLAY of VB records leaves bytes 1-4"),
            (["OUTFIL FNAMES=V,VTOF"], "VTOF needs BUILD= or OUTREC="),
            (["OUTFIL FNAMES=V,VTOF,BUILD=(5,2,9)"], "a position alone (the rest of the record)"),
            (["OUTFIL FNAMES=V,FTOV"], "FTOV takes fixed-length records"),
            (["OUTFIL FNAMES=V,VTOF,OVERLAY=(5:C'x')"], "an OVERLAY keeps each record's own"),
            (["OUTREC FINDREP=(IN=C'A',OUT=C'B')"], "FINDREP is not supported yet on VB"),
            (["OUTREC IFTHEN=(WHEN=INIT,BUILD=(1,4,5)),IFOUTLEN=20"], "neither VTOF, FTOV nor"),
            (["OUTREC IFTHEN=(WHEN=(5,1,CH,EQ,C'A'),BUILD=(5,2))"],
             "a BUILD of VB records starts with 1,4"),
            (["OUTFIL FNAMES=V,VTOF,IFTHEN=(WHEN=INIT,BUILD=(5,2))"], "neither VTOF, FTOV nor"),
            (["OUTREC BUILD=(1,4,8192C'abcdefgh')"], "more than a record descriptor word"),
            (["OUTFIL FNAMES=V,OVERLAY=(5:1,2),VLFILL=C' '"], "VLFILL= fills the fields of BUILD"),
        ]
        for controls, message in cases:
            with self.subTest(job=controls[0][:60]), tempfile.TemporaryDirectory() as folder:
                names = ["V"] if "FNAMES=V" in controls[0] else []
                result, outputs = self.run_program(
                    folder, self.vb_args("sort", ["SORT FIELDS=(5,2,CH,A)"] + controls),
                    vb(b"AA001"), names)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertFalse(os.path.exists(outputs["main"]))
        # And on fixed-length records, the operands that take VB records.
        for outfil, message in [("VTOF,BUILD=(1,2)", "VTOF (CONVERT) takes VB records"),
                                ("VLFILL=C' '", "VLFILL= fills fields that VB records"),
                                ("BUILD=(1,2,3)", "a position alone (the rest of the record)")]:
            with self.subTest(outfil=outfil), tempfile.TemporaryDirectory() as folder:
                result, outputs = self.run_program(
                    folder, ["sort", "--record-length", "5", "-c", "SORT FIELDS=(1,5,CH,A)",
                             "-c", "OUTFIL FNAMES=V," + outfil], b"ABCDE", ["V"])
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr.decode())


if __name__ == "__main__":
    unittest.main()
