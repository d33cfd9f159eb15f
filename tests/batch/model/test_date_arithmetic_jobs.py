"""Jobs with system-record dates and times (DT1-DT3, TM1-TM4) and date arithmetic
(ADDDAYS ... SUBYEARS, NEXTDday, PREVDday, LASTDAYW/M/Q/Y) in reformatting items, through
the program and against the independent model of the dialect (date_model via deck_model).
FIXREC_PROGRAM names the program."""

import datetime
import os
import random
import tempfile
import unittest

import deck_model
from charset_model import Charset
from test_date_jobs import DateJobs, agrees_with_model, check_refusals
from test_deck_jobs import EPOCH

LENGTH = 26

# The record, positions from 1:
#   1-4 a packed system-record date 0cyydddF, 5-8 a binary time in hundredths of a second,
#   9-16 Y4T C'yyyymmdd' (or a special indicator), 17-22 Y2W C'mmddyy', 23-25 Y2U P'yyddd',
#   26 LF
SPECIALS = [b"00000000", b"99999999", b"        ", b"\0" * 8, b"\xff" * 8]


def packed(digits, sign=0xC):
    nibbles = [int(c) for c in digits] + [sign]
    if len(nibbles) % 2:
        nibbles.insert(0, 0)
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def record(rng, specials=True):
    century = rng.choice([0, 1, 2])
    year = {0: 1900, 1: 2000}.get(century, 2100) + rng.randrange(100)
    days = 366 if year % 4 == 0 and (year % 100 or year % 400 == 0) else 365
    smf_date = packed("%d%02d%03d" % (century, year % 100, rng.randint(1, days)), 0xF)
    smf_time = rng.randrange(24 * 3600 * 100).to_bytes(4, "big")
    day = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(100 * 365))
    other = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(100 * 365))
    gregorian = day.strftime("%Y%m%d").encode()
    if specials and rng.random() < 0.12:
        gregorian = rng.choice(SPECIALS)
    julian = packed("%02d%03d" % (other.year % 100, other.timetuple().tm_yday))
    return smf_date + smf_time + gregorian + other.strftime("%m%d%y").encode() + julian + b"\n"


def records(count, seed, specials=True):
    rng = random.Random(seed)
    return b"".join(record(rng, specials) for _ in range(count))


DATA = records(80, 56)

JOBS = [
    # (name, controls): every job's bytes come from the model
    ("system-record dates and times with their default mask",
     ["OUTREC BUILD=(1,4,DT1,X,1,4,DT2,X,1,4,DT3,X,5,4,TM1,X,5,4,TM2,X,5,4,TM3,X,5,4,TM4,26,1)"]),
    ("system-record dates and times edited, converted and cut to a length",
     ["OUTREC BUILD=(1,4,DT1,EDIT=(TTTT/TT/TT),X,5,4,TM1,M8,X,5,4,TM4,TO=PD,1,4,DT3,TO=ZD,LENGTH=9,"
      "5,4,TM3,M10,LENGTH=3,26,1)"]),
    ("a system-record time in an OVERLAY and a date in an IFTHEN",
     ["SORT FIELDS=(1,4,CH,A)",
      "OUTREC IFTHEN=(WHEN=(9,8,CH,GT,C'2000'),OVERLAY=(9:1,4,DT1)),IFTHEN=(WHEN=NONE,OVERLAY=(17:5,4,TM1))"]),
    ("days, months and years added and taken away, as the dialect's own example",
     ["OUTREC BUILD=(9,8,Y4T,ADDDAYS,+50,TOGREG=Y4T(/),2X,9,8,Y4T,SUBMONS,+7,TOGREG=Y4T(/),2X,"
      "9,8,Y4T,ADDYEARS,+2,TOGREG=Y4T(/),26,1)"]),
    ("without TOJUL= or TOGREG= the new date keeps the field's own format",
     ["OPTION CENTWIN=1950",
      "OUTREC BUILD=(9,8,Y4T,SUBDAYS,+400,X,17,6,Y2W,ADDMONS,+13,X,23,3,Y2U,ADDDAYS,-30,X,"
      "23,3,Y2U,SUBYEARS,+1,TOGREG=Y4W(-),X,17,6,Y2W,ADDYEARS,-3,TOJUL=Y4X,26,1)"]),
    ("next and previous week days and the ends of weeks, months, quarters and years",
     ["OPTION CENTWIN=1950",
      "OUTREC BUILD=(9,8,Y4T,NEXTDFRI,X,9,8,Y4T,PREVDSUN,TOJUL=Y4T(.),X,17,6,Y2W,LASTDAYW,"
      "TOGREG=Y4T,X,9,8,Y4T,LASTDAYM,X,23,3,Y2U,LASTDAYQ,TOGREG=Y2T(/),X,9,8,Y4T,LASTDAYY,TOJUL=Y2U,"
      "26,1)"]),
    ("days between two date fields of different formats, either way round",
     ["OPTION CENTWIN=1950",
      "OUTREC BUILD=(17,6,Y2W,DATEDIFF,23,3,Y2U,X,23,3,Y2U,DATEDIFF,17,6,Y2W,X,17,6,Y2W,DATEDIFF,17,6,Y2W,26,1)"]),
    ("date arithmetic in an OVERLAY after a condition on dates",
     ["OPTION CENTWIN=1950", "INCLUDE COND=(23,3,Y2U,GT,Y'70001')",
      "OUTREC OVERLAY=(9:17,6,Y2W,ADDDAYS,+1000,TOGREG=Y4T,17:17,6,Y2W,NEXTDMON)"]),
]


class DateArithmeticJobs(unittest.TestCase):
    def run_job(self, folder, command, controls, inputs, extra=()):
        return DateJobs.run_job(self, folder, command, controls, inputs, extra, LENGTH)

    def expect(self, command, controls, data, length=LENGTH):
        """The model's main output for one input (bytes, or a list of one)."""
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        job = deck_model.parse_job(controls, length)
        return deck_model.run(job, data if isinstance(data, list) else [data], length, command, {})["main"]

    def written(self, folder):
        with open(os.path.join(folder, "main"), "rb") as f:
            return f.read()

    def test_jobs_match_the_model(self):
        for name, controls in JOBS:
            command = "sort" if any(c.startswith("SORT") for c in controls) else "copy"
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                result = self.run_job(folder, command, controls, [DATA])
                self.assertEqual(result.returncode, 0, result.stderr)
                written = self.written(folder)
                self.assertEqual(written, self.expect(command, controls, DATA))
                self.assertNotEqual(written, DATA, name)

    def test_the_model_follows_the_documented_examples(self):
        # The dialect's published figures: 2007-03-05 and 2010-06-30 plus 50 days, less 7
        # months and plus 2 years; the system-record date X'0101009F' is 2001-01-09 and the
        # time 10:27:04 is 3762400 hundredths.
        rows = [packed("101009", 0xF) + (3762400).to_bytes(4, "big") + day + b"010100" + packed("00001") + b"\n"
                for day in (b"20070305", b"20100630")]
        controls = JOBS[3][1]
        shown = self.expect("copy", controls, b"".join(rows))
        self.assertEqual(shown, b"2007/04/24  2006/08/05  2009/03/05\n2010/08/19  2009/11/30  2012/06/30\n")
        shown = self.expect("copy", ["OUTREC BUILD=(1,4,DT1,EDIT=(TTTT/TT/TT),X,5,4,TM1,M8)"], rows[0], LENGTH)
        self.assertEqual(shown, b"2001/01/09 10:27:04")

    def test_ebcdic_records_get_digits_of_the_page(self):
        page = Charset(37)
        data = records(40, 57, specials=False)
        text = bytes.maketrans(b"0123456789 ", page.text("0123456789 "))
        rows = (data[i:i + LENGTH] for i in range(0, len(data), LENGTH))
        ebcdic = b"".join(r[:8] + r[8:22].translate(text) + r[22:] for r in rows)
        controls = ["OPTION CENTWIN=1950",
                    "OUTREC BUILD=(1,4,DT1,C'/',5,4,TM4,EDIT=(TT:TT:TT.TT),C'/',9,8,Y4T,ADDDAYS,+50,"
                    "TOGREG=Y4T(-),C'/',17,6,Y2W,LASTDAYM)"]
        shown = bytes.maketrans(b"0123456789-/:.", page.text("0123456789-/:."))
        deck_model.DATE_CHARSET = page
        try:
            expected = self.expect("copy", controls, ebcdic)
        finally:
            deck_model.DATE_CHARSET = deck_model.job_model.ASCII
        # The model writes constants and edited numbers as ASCII text, the program in the
        # page; the model's dates are already in the page, whose bytes the table leaves.
        expected = expected.translate(shown)
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, "copy", controls, [ebcdic],
                                  ["--charset", "037"])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(self.written(folder), expected)

    def test_bad_items_and_values_are_refused_naming_the_place(self):
        good = DATA[:2 * LENGTH]

        def with_bytes(at, data):
            return good + DATA[2 * LENGTH:2 * LENGTH + at] + data + DATA[2 * LENGTH + at + len(data):3 * LENGTH]
        cases = [
            # (controls, input, expected in the message, why)
            (["OUTREC BUILD=(1,5,DT1)"], good, b"DT1 takes a field of 4 bytes, not 5", "a length"),
            (["OUTREC BUILD=(5,4,TM1,ADD,+1)"], good, b"TM1 takes no arithmetic", "arithmetic on a time"),
            (["OUTREC BUILD=(1,4,DT1)"], with_bytes(0, b"\x01\x27\x00\x0F"), b"record 3",
             "day 000 of a year"),
            (["OUTREC BUILD=(1,4,DT3)"], with_bytes(0, b"\x01\x27\x36\x6F"), b"holds no valid DT3 date",
             "day 366 of a common year"),
            (["OUTREC BUILD=(1,4,DT2)"], with_bytes(0, b"\x01\x2A\x00\x1F"), b"record 3", "a letter among digits"),
            (["OUTREC BUILD=(5,4,TM4)"], with_bytes(4, (8640000).to_bytes(4, "big")), b"holds no valid TM4 time",
             "midnight's end is no time of the day"),
            (["OUTREC BUILD=(9,8,Y4T,ADDDAYS,TOGREG=Y4T)"], good, b"expected a number of days", "no count"),
            (["OUTREC BUILD=(9,8,Y4T,ADDMONS,+12345678)"], good, b"expected a number of days", "eight digits"),
            (["OUTREC BUILD=(9,8,Y4T,NEXTDFRX)"], good, b"expected a day SUN, MON", "no such day"),
            (["OUTREC BUILD=(9,8,Y4T,LASTDAYM,WEEKDAY=CHAR3)"], good, b"expected TOJUL= or TOGREG=",
             "arithmetic written as a week day"),
            (["OUTREC BUILD=(9,6,Y4T,ADDDAYS,+1)"], good, b"holds no full date", "a year and month alone"),
            (["OUTREC BUILD=(9,8,Y4T,ADDYEARS,+9000)"], good, b"leaves the years 1 to 9999", "past the year 9999"),
            (["OUTREC BUILD=(9,8,Y4T,SUBDAYS,+999999)"], good, b"leaves the years 1 to 9999", "before the year 1"),
            (["OUTREC BUILD=(9,8,Y4T,ADDDAYS,+1)"], with_bytes(8, b"20230229"), b"record 3",
             "February 29th of a common year"),
            (["OUTREC BUILD=(17,6,Y2W,DATEDIFF,9,8,Y4T)"], with_bytes(8, b"00000000"),
             b"holds no date to count days between", "zeros have no days between"),
            (["OUTREC BUILD=(9,8,Y4T,DATEDIFF,9,6,Y4T)"], good, b"holds no full date to count from",
             "a year and month to count from"),
            (["OUTREC BUILD=(9,8,Y4T,DATEDIFF,17,6,CH)"], good, b"expected the date format of that field",
             "a field of characters to count from"),
        ]
        check_refusals(self, cases)


# ---- randomized differential run ---------------------------------------------------------

def random_item(rng):
    if rng.random() < 0.35:
        item = rng.choice(["1,4,DT1", "1,4,DT2", "1,4,DT3", "5,4,TM1", "5,4,TM2", "5,4,TM3", "5,4,TM4"])
        return item + rng.choice(["", "", ",M11", ",M10", ",M8", ",EDIT=(TTTT-TT-TT)", ",TO=PD", ",TO=ZD,LENGTH=10",
                                  ",TO=BI", ",M10,LENGTH=4"])
    field = rng.choice(["9,8,Y4T", "17,6,Y2W", "23,3,Y2U"])
    if rng.random() < 0.15:
        return field + ",DATEDIFF," + rng.choice(["9,8,Y4T", "17,6,Y2W", "23,3,Y2U"])
    word = rng.choice(["ADDDAYS", "SUBDAYS", "ADDMONS", "SUBMONS", "ADDYEARS", "SUBYEARS", "NEXTD", "PREVD",
                       "LASTDAYW", "LASTDAYM", "LASTDAYQ", "LASTDAYY"])
    if word in ("NEXTD", "PREVD"):
        word += rng.choice(["SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"])
    elif word[3:] in ("DAYS", "MONS", "YEARS"):
        limit = {"DAYS": 40000, "MONS": 1300, "YEARS": 120}[word[3:]]
        word += ",%s%d" % (rng.choice(["+", "-", ""]), rng.randint(0, limit))
    target = rng.choice(["", "", ",TOGREG=Y4T(/)", ",TOGREG=Y2W", ",TOGREG=Y4V", ",TOJUL=Y4T", ",TOJUL=Y2X",
                         ",TOJUL=Y4W(-)"])
    return field + "," + word + target


def random_job(rng):
    command = rng.choice(["copy", "sort"])
    controls = []
    if rng.random() < 0.6:
        controls.append("OPTION CENTWIN=%s" % rng.choice(["0", "1950", "1990", str(rng.randint(1, 100))]))
    if command == "sort":
        controls.append("SORT FIELDS=(9,8,CH,%s,1,4,BI,A)" % rng.choice("AD"))
    items = ",".join(random_item(rng) for _ in range(rng.randint(1, 4)))
    if rng.random() < 0.7:
        controls.append("OUTREC BUILD=(%s,26,1)" % items)
    else:
        controls.append("OUTREC OVERLAY=(27:%s)" % items)
    return command, controls


class DateArithmeticDifferentialRun(unittest.TestCase):
    """Random jobs of these items through the program and the model."""

    JOBS = int(os.environ.get("FIXREC_DIFFERENTIAL_JOBS", "2000")) // 5

    def test_random_jobs_agree_with_the_model(self):
        rng = random.Random(56)
        data = records(120, 58)
        agreed = refused = 0
        with tempfile.TemporaryDirectory() as folder:
            for n in range(self.JOBS):
                command, controls = random_job(rng)
                inputs = data
                if rng.random() < 0.15:
                    # one record with a day no calendar has, or a time past midnight
                    at = rng.randrange(120) * LENGTH
                    bad = rng.choice([(8, b"20230230"), (0, b"\x01\x23\x00\x0F"), (4, b"\xff\x00\x00\x00")])
                    inputs = data[:at + bad[0]] + bad[1] + data[at + bad[0] + len(bad[1]):]
                try:
                    expected = DateArithmeticJobs.expect(self, command, controls, inputs)
                except deck_model.ModelError:
                    expected = None
                extra = []
                if command == "sort":
                    extra += ["--memory", rng.choice(["4K", "1M"]), "--threads", str(rng.randint(1, 4))]
                if agrees_with_model(self, folder, "job %d: %s %s" % (n, command, controls), expected,
                                     lambda: DateJobs.run_job(self, folder, command, controls, [inputs], extra,
                                                              LENGTH)):
                    agreed += 1
                else:
                    refused += 1
        self.assertGreater(agreed, self.JOBS // 2)
        self.assertGreater(refused, 0)


if __name__ == "__main__":
    unittest.main()
