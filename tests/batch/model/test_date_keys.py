"""SORT and MERGE keys of date formats, through the program and against the independent
model of the dialect (date_model via deck_model): the windowed date orders, the special
indicators stand where the dialect puts them, in memory and in runs of small --memory with
1-4 threads, and merges check their inputs' order by the date. FIXREC_PROGRAM names the
program."""

import functools
import os
import tempfile
import unittest

import deck_model
from charset_model import Charset
from test_date_jobs import DATES, LENGTH, DateJobs, date_records
from test_deck_jobs import EPOCH

# The date record (test_date_jobs): 1-6 Y2T C'yymmdd' or a special indicator, 7-14 Y4W
# C'mmddyyyy', 15-17 Y2U P'yyddd', 18-19 Y2C C'yy', 20 Y2B, 21-23 Y2X P'dddyy', 24 LF.
JOBS = [
    # (name, controls): each job's bytes come from the model
    ("a two-digit year date, default window 1900-1999", ["SORT FIELDS=(1,6,Y2T,A)"]),
    ("CENTWIN fixed at 1950, descending", ["OPTION CENTWIN=1950", "SORT FIELDS=(1,6,Y2T,D)"]),
    ("a sliding window, year first and year last packed dates",
     ["OPTION CENTWIN=80", "SORT FIELDS=(21,3,Y2X,A,15,3,Y2U,D)"]),
    ("FORMAT=Y2T for the keys without a format, beside a character key",
     ["OPTION CENTWIN=1970", "SORT FIELDS=(1,4,A,7,8,CH,D),FORMAT=Y2T"]),
    ("years alone: characters and a binary byte", ["OPTION CENTWIN=1950", "SORT FIELDS=(18,2,Y2C,D,20,1,Y2B,A)"]),
    ("a four-digit year last", ["SORT FIELDS=(7,8,Y4W,A)"]),
    ("one record per date: SUM FIELDS=NONE keeps the first of equal dates",
     ["OPTION CENTWIN=1950", "SORT FIELDS=(1,4,Y2T,A)", "SUM FIELDS=NONE"]),
    ("a key on the record INREC built, the outputs without the key's copy",
     ["OPTION CENTWIN=1950", "INREC BUILD=(15,3,1,6,24,1)", "SORT FIELDS=(4,6,Y2T,D,1,3,Y2U,A)",
      "OUTREC BUILD=(4,6,C'|',10,1)"]),
    ("a date key after a selection by date",
     ["OPTION CENTWIN=1950", "INCLUDE COND=(1,6,Y2T,GT,Y'600101')", "SORT FIELDS=(21,3,Y2X,D)"]),
]

# The settings every job runs at: in memory, and in runs merged with 1 to 4 threads.
SETTINGS = [[], ["--memory", "4K", "--threads", "1"], ["--memory", "16K", "--threads", "3"],
            ["--memory", "8K", "--threads", "4"]]


def model_order(controls, data):
    """The records of `data` in the order of the job's keys (the model's own sort)."""
    job = deck_model.parse_job(controls, LENGTH)
    records = [data[i:i + LENGTH] for i in range(0, len(data), LENGTH)]
    records.sort(key=functools.cmp_to_key(deck_model.job_model.key_compare(job["keys"])))
    return b"".join(records)


class DateKeys(unittest.TestCase):
    def setUp(self):
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH

    run_job = DateJobs.run_job
    expect = DateJobs.expect

    def check(self, command, controls, inputs, settings):
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, command, controls, inputs, settings)
            expected = self.expect(command, controls, inputs)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "main"), "rb") as f:
                written = f.read()
            self.assertEqual(written, expected["main"])
            return written

    def test_date_keys_match_the_model(self):
        data = DATES + date_records(300, 53)  # several runs at the small settings
        for name, controls in JOBS:
            for settings in SETTINGS:
                with self.subTest(job=name, settings=settings):
                    written = self.check("sort", controls, [data], settings)
                    # the table is of jobs whose keys reorder the records
                    self.assertNotEqual(written, data, name)

    def test_merge_by_date_keys(self):
        controls = ["OPTION CENTWIN=1950", "MERGE FIELDS=(1,6,Y2T,D,21,3,Y2X,A)"]
        data = date_records(200, 54)
        half = len(data) // LENGTH // 2 * LENGTH
        inputs = [model_order(controls, data[:half]), model_order(controls, data[half:])]
        for settings in ([], ["--memory", "4K"]):
            with self.subTest(settings=settings):
                self.check("merge", controls, inputs, settings)

    def test_ebcdic_date_keys_read_the_pages_digits_and_blanks(self):
        page = Charset(37)
        text = bytes.maketrans(b"0123456789 ", page.text("0123456789 "))
        data = b"".join(r[:14].translate(text) + r[14:17] + r[17:19].translate(text) + r[19:]
                        for r in (DATES[i:i + LENGTH] for i in range(0, len(DATES), LENGTH)))
        deck_model.DATE_CHARSET = page
        try:
            for settings in SETTINGS[:2]:
                with self.subTest(settings=settings):
                    self.check("sort", ["OPTION CENTWIN=1950", "SORT FIELDS=(1,6,Y2T,A,18,2,Y2C,D)"], [data],
                               settings + ["--charset", "037"])
        finally:
            deck_model.DATE_CHARSET = deck_model.job_model.ASCII

    def test_the_model_sorts_dates_as_the_dialect_documents(self):
        # A hand check of the model itself, as the dialect orders them ascending with
        # CENTWIN=1950: binary zeros, blanks, zeros, 1950 ... 2049, nines, binary ones.
        rows = [b"991231", b"\xff" * 6, b"000101", b"999999", b"      ", b"500101", b"000000",
                b"491231", b"\0" * 6]
        data = b"".join(r + b"x" * 17 + b"\n" for r in rows)
        ordered = model_order(["OPTION CENTWIN=1950", "SORT FIELDS=(1,6,Y2T,A)"], data)
        self.assertEqual([ordered[i:i + 6] for i in range(0, len(ordered), LENGTH)],
                         [b"\0" * 6, b"      ", b"000000", b"500101", b"991231", b"000101", b"491231",
                          b"999999", b"\xff" * 6])

    def test_bad_date_keys_and_misplaced_date_formats_are_refused(self):
        good = DATES[:5 * LENGTH]
        bad_at_4 = good[:3 * LENGTH] + b"99AB31" + good[3 * LENGTH + 6:]
        in_order = model_order(["SORT FIELDS=(1,6,Y2T,A)"], good)
        sorted_bad_at_4 = in_order[:3 * LENGTH] + b"99AB31" + in_order[3 * LENGTH + 6:]
        late_bad = DATES * 4
        late_bad = late_bad[:200 * LENGTH] + b"12 456" + late_bad[200 * LENGTH + 6:]
        out_of_order = model_order(["SORT FIELDS=(1,6,Y2T,A)"], good)
        out_of_order = out_of_order[LENGTH:2 * LENGTH] + out_of_order[:LENGTH] + out_of_order[2 * LENGTH:]
        cases = [
            # (command, controls, input, settings, expected in the message, the model refuses, why)
            ("sort", ["SORT FIELDS=(1,6,Y2T,A)"], bad_at_4, [],
             b"in0': record 4: the Y2T field at 1,6, a key, holds no date", True, "a letter in a date key"),
            ("sort", ["SORT FIELDS=(7,8,CH,A,1,6,Y2T,D)"], late_bad, ["--memory", "4K", "--threads", "2"],
             b"in0': record 201: the Y2T field at 1,6, a key, holds no date", True,
             "a blank among the digits, far into a sort in runs"),
            ("merge", ["MERGE FIELDS=(1,6,Y2T,A)"], sorted_bad_at_4, [], b"record 4: the Y2T field at 1,6, a key",
             True, "a merge reads its date keys too"),
            ("merge", ["OPTION CENTWIN=1950", "MERGE FIELDS=(1,6,Y2T,A)"], out_of_order, [],
             b"in0': record 2 is out of order", True, "a merge input out of date order"),
            ("sort", ["SORT FIELDS=(1,7,Y2T,A)"], good, [], b"a Y2T field is 3 to 6 bytes long, not 7", True,
             "a length the format lacks"),
            ("sort", ["SORT FIELDS=(1,6,A),FORMAT=Y2Q"], good, [], b"Y2Q", False, "no such date format"),
            ("sort", ["SORT FIELDS=(7,8,CH,A)", "SUM FIELDS=(18,2,Y2C)"], good, [],
             b"SUM adds numbers; a date format (Y2C) is no format to sum", False, "dates are not summed"),
            ("sort", ["SORT FIELDS=(7,8,CH,A)", "SUM FORMAT=Y2C,FIELDS=(18,2)"], good, [],
             b"SUM adds numbers; a date format (Y2C) is no format to sum", False, "nor as SUM's FORMAT="),
            ("sort", ["SORT FIELDS=(1,6,Y2T,A)"], b"\0\0\0\x0a" + b"991231", ["--record-format", "VB"],
             b"take no AQ or date keys yet", False, "date keys take fixed-length records"),
        ]
        for command, controls, data, settings, message, modelled, why in cases:
            with self.subTest(case=why), tempfile.TemporaryDirectory() as folder:
                result = self.run_job(folder, command, controls, [data], settings)
                self.assertEqual(result.returncode, 2, why)
                self.assertIn(message, result.stderr, why)
                self.assertFalse(os.path.exists(os.path.join(folder, "main")), why)
                if modelled:
                    with self.assertRaises(deck_model.ModelError, msg="the model refuses it too: " + why):
                        self.expect(command, controls, [data])


if __name__ == "__main__":
    unittest.main()
