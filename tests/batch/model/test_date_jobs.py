"""Jobs with date fields (Y2x and Y4x formats) in conditions and conversions, through the
program and against the independent model of the dialect (date_model via deck_model),
with "now" fixed by SOURCE_DATE_EPOCH. FIXREC_PROGRAM names the program."""

import datetime
import functools
import os
import random
import subprocess
import tempfile
import unittest

import deck_model
from charset_model import Charset
from test_batch_jobs import PROGRAM
from test_deck_jobs import EPOCH, environment  # 2027-01-03 12:34:56 UTC, without TZ

LENGTH = 24

# The date record, positions from 1:
#   1-6 Y2T C'yymmdd' (or a special indicator), 7-14 Y4W C'mmddyyyy', 15-17 Y2U P'yyddd',
#   18-19 Y2C C'yy', 20 Y2B (binary, modulo 100), 21-23 Y2X P'dddyy', 24 LF
SPECIALS = [b"000000", b"999999", b"      ", b"\0" * 6, b"\xff" * 6]


def packed(digits):
    nibbles = [int(c) for c in digits] + [0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


def date_record(rng):
    day = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(100 * 365))
    other = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(100 * 365))
    first = day.strftime("%y%m%d").encode()
    if rng.random() < 0.15:
        first = rng.choice(SPECIALS)
    julian = "%02d%03d" % (other.year % 100, other.timetuple().tm_yday)
    return (first + other.strftime("%m%d%Y").encode() + packed(julian) + b"%02d" % (day.year % 100) +
            bytes([rng.randrange(256)]) + packed("%03d%02d" % (day.timetuple().tm_yday, day.year % 100)) +
            b"\n")


def date_records(count, seed):
    rng = random.Random(seed)
    return b"".join(date_record(rng) for _ in range(count))


DATES = date_records(60, 40)

JOBS = [
    # (name, controls, options): every job's bytes come from the model
    ("a two-digit year date against a constant, default window 1900-1999",
     ["INCLUDE COND=(1,6,Y2T,GE,Y'600101')"], []),
    ("CENTWIN fixed at 1950 moves 00-49 into the 2000s",
     ["OPTION CENTWIN=1950", "INCLUDE COND=(1,6,Y2T,GT,Y'991231')"], []),
    ("a sliding CENTWIN counts back from the job's year",
     ["OPTION CENTWIN=80", "OMIT COND=(1,6,Y2T,LT,Y'470101')"], []),
    ("Y'DATE1' and an offset in days, windowed",
     ["OPTION CENTWIN=1960", "INCLUDE COND=(1,6,Y2T,LE,Y'DATE1'-4000)"], []),
    ("Y'DATE2' with months and Y'DATE3' with days",
     ["OPTION CENTWIN=1950", "INCLUDE COND=(1,4,Y2T,GE,Y'DATE2'-300,OR,15,3,Y2U,LT,Y'DATE3'+10)"], []),
    ("special indicators order below and above the dates",
     ["INCLUDE COND=(1,6,Y2T,LT,Y'000101',OR,1,6,Y2T,EQ,Y'999999')"], []),
    ("year-first and year-last fields compare by date",
     ["OPTION CENTWIN=1950", "INCLUDE COND=(21,3,Y2X,GE,15,3,Y2U)"], []),
    ("year formats: characters and a binary byte",
     ["OPTION CENTWIN=1950", "INCLUDE COND=(18,2,Y2C,GT,Y'70',AND,20,1,Y2B,LE,Y'49')"], []),
    ("a four-digit year field with a Y'...' constant of its digits",
     ["INCLUDE COND=(7,8,Y4W,GT,Y'19991231')"], []),
    ("TOGREG with a separator, TOJUL packed, WEEKDAY forms",
     ["OPTION CENTWIN=1950",
      "OUTREC BUILD=(7,8,Y4W,TOGREG=Y4T(-),C'|',15,3,Y2U,TOGREG=Y4W(/),C'|',7,8,Y4W,TOJUL=Y4U,"
      "C'|',15,3,Y2U,WEEKDAY=CHAR3,7,8,Y4W,WEEKDAY=CHAR9,7,8,Y4W,WEEKDAY=DIGIT1,X'0A')"], []),
    ("special indicators converted stay indicators",
     ["OPTION CENTWIN=1950",
      "OUTREC BUILD=(1,6,Y2T,TOGREG=Y4T(/),1,6,Y2T,TOJUL=Y2W,1,6,Y2T,WEEKDAY=DIGIT1,"
      "1,6,Y2T,TOGREG=Y2V,X'0A')"], []),
    ("DT= and DTNS= order the parts",
     ["OPTION CENTWIN=1950", "INREC BUILD=(7,8,Y4W,DT=(DM4.),X,21,3,Y2X,DTNS=(YMD),X,24,1)"], []),
    ("a date conversion in an OVERLAY and an IFTHEN on a date",
     ["OPTION CENTWIN=1950", "SORT FIELDS=(7,8,CH,A)",
      "OUTREC IFTHEN=(WHEN=(21,3,Y2X,LT,Y'00101'),OVERLAY=(15:21,3,Y2X,TOJUL=Y2X)),"
      "IFTHEN=(WHEN=NONE,OVERLAY=(18:21,3,Y2X,TOGREG=Y2Y,C'!'))"], []),
    ("today's date as characters, with an offset and a separator",
     ["INREC BUILD=(7,8,Y4W,TOGREG=Y4T,7,8,Y4W,TOGREG=Y4T(-),X'0A')",
      "OUTFIL INCLUDE=(1,8,CH,LT,DATE1-9000,OR,9,10,CH,GT,DATE1(-)+3000)"], []),
    ("FORMAT=Y2T gives the fields without a format",
     ["OPTION CENTWIN=1950", "INCLUDE FORMAT=Y2T,COND=(1,4,GE,Y'9901',AND,1,4,LE,Y'0312',OR,1,4,EQ,Y'0000')"],
     []),
    ("FORMAT=Y2U with a field of another date format",
     ["OPTION CENTWIN=1950", "OMIT COND=(15,3,GT,21,3,Y2X),FORMAT=Y2U"], []),
    ("two-digit years widened, as the dialect's own example of a blank indicator",
     ["OPTION CENTWIN=1996", "OUTREC BUILD=(1,6,Y2T,X,15,3,Y2U,X,21,3,Y2X,X,18,2,Y2C,X,20,1,Y2B,24,1)"], []),
    ("an OUTFIL includes by date", ["OPTION CENTWIN=1950", "OUTFIL INCLUDE=(15,3,Y2U,GE,Y'DATE3'-9000)"], []),
]


class DateJobs(unittest.TestCase):
    def run_job(self, folder, command, controls, inputs, extra=(), length=LENGTH):
        args = [PROGRAM, command, "--record-length", str(length), "-o", os.path.join(folder, "main")]
        args += list(extra)
        for text in controls:
            args += ["-c", text]
        paths = []
        for i, data in enumerate(inputs):
            paths.append(os.path.join(folder, "in%d" % i))
            with open(paths[-1], "wb") as f:
                f.write(data)
        return subprocess.run(args + paths, cwd=folder, capture_output=True, env=environment())

    def expect(self, command, controls, inputs):
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        job = deck_model.parse_job(controls, LENGTH)
        return deck_model.run(job, inputs, LENGTH, command, {})

    def test_date_jobs_match_the_model(self):
        for name, controls, options in JOBS:
            command = "sort" if any(c.startswith("SORT") for c in controls) else "copy"
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                result = self.run_job(folder, command, controls, [DATES], options)
                expected = self.expect(command, controls, [DATES])
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(folder, "main"), "rb") as f:
                    written = f.read()
                self.assertEqual(written, expected["main"])
                # the table is of jobs that choose or change something
                self.assertNotEqual(written, b"", name)

    def test_ebcdic_dates_are_read_and_written_in_the_page(self):
        page = Charset(37)
        # The date records with the digits and blanks of their character fields (1-14, 18-19)
        # in code page 037; binary zeros and ones stay.
        text = bytes.maketrans(b"0123456789 ", page.text("0123456789 "))
        data = b"".join(r[:14].translate(text) + r[14:17] + r[17:19].translate(text) + r[19:]
                        for r in (DATES[i:i + LENGTH] for i in range(0, len(DATES), LENGTH)))
        jobs = [
            ["OPTION CENTWIN=1950", "INCLUDE COND=(1,6,Y2T,GT,Y'991231',OR,7,8,Y4W,LT,Y'19600101')"],
            ["OPTION CENTWIN=1950",
             "OUTREC BUILD=(7,8,Y4W,TOGREG=Y4T(/),1,6,Y2T,TOJUL=Y4W(-),15,3,Y2U,WEEKDAY=CHAR9,"
             "21,3,Y2X,DT=(DM4.),24,1)"],
        ]
        deck_model.DATE_CHARSET = page
        try:
            for controls in jobs:
                with self.subTest(job=controls), tempfile.TemporaryDirectory() as folder:
                    result = self.run_job(folder, "copy", controls, [data], ["--charset", "037"])
                    expected = self.expect("copy", controls, [data])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(os.path.join(folder, "main"), "rb") as f:
                        self.assertEqual(f.read(), expected["main"])
        finally:
            deck_model.DATE_CHARSET = deck_model.job_model.ASCII

    def test_the_model_orders_dates_as_the_dialect_documents(self):
        # A hand check of the model itself: CENTWIN=1950 puts 49 in 2049 and 50 in 1950,
        # zeros below every date and nines above.
        rows = [b"491231", b"500101", b"000000", b"999999", b"991231", b"000101"]
        data = b"".join(r + b"x" * 17 + b"\n" for r in rows)
        job = deck_model.parse_job(["OPTION CENTWIN=1950", "INCLUDE COND=(1,6,Y2T,GT,Y'991231')"], LENGTH)
        kept = deck_model.run(job, [data], LENGTH, "copy", {})["main"]
        self.assertEqual([kept[i:i + 6] for i in range(0, len(kept), LENGTH)], [b"491231", b"999999", b"000101"])

    def test_bad_dates_and_formats_are_refused_naming_the_place(self):
        good = DATES[:3 * LENGTH]
        bad_digit = good + b"99AB31" + DATES[3 * LENGTH + 6:4 * LENGTH]
        no_day = good + b"990230" + DATES[3 * LENGTH + 6:4 * LENGTH]
        no_year = DATES[:17] + b"AB" + DATES[19:3 * LENGTH]
        cases = [
            # (controls, input, expected in the message, why)
            (["INCLUDE COND=(1,6,Y2T,GT,Y'991231')"], bad_digit, b"record 4: the Y2T field at 1,6 holds no date",
             "a letter in a date field"),
            (["OUTREC BUILD=(1,6,Y2T,TOJUL=Y4T)"], no_day, b"record 4", "February 30th converted"),
            (["INCLUDE COND=(1,6,Y2Q,GT,Y'991231')"], good, b"found 'Y2Q'", "an unknown format"),
            (["INCLUDE COND=(1,6,Y2T,GT,Y'9912')"], good, b"this date constant has 4 digits", "constant length"),
            (["INCLUDE COND=(1,6,Y2T,GT,C'991231')"], good, b"compares only with a Y'...' constant",
             "a character constant for a date"),
            (["INCLUDE COND=(1,6,CH,GT,Y'991231')"], good, b"compares only with a date field",
             "a Y constant for characters"),
            (["INCLUDE COND=(1,6,Y2T,GT,15,3,Y2V)"], good, b"as many digits besides the year",
             "yymmdd against yymm"),
            (["INCLUDE COND=(1,7,Y2T,EQ,Y'9912311')"], good, b"a Y2T field is 3 to 6 bytes long, not 7",
             "a length the format lacks"),
            (["OPTION CENTWIN=500", "INCLUDE COND=(1,6,Y2T,EQ,Y'991231')"], good, b"CENTWIN takes 0",
             "no such window"),
            (["OUTREC BUILD=(1,4,Y2T,TOJUL=Y4T)"], good, b"holds no full date", "yymm has no day"),
            (["OUTREC BUILD=(1,6,Y2T,TOJUL=Y4V)"], good, b"expected a date format Y2T, Y2W, Y2U", "TOJUL to a Gregorian"),
            (["OUTREC BUILD=(1,6,Y2T,TOGREG=Y4U(/))"], good, b"expected a date format", "TOGREG to a Julian"),
            (["OUTREC BUILD=(1,6,Y2T,TOGREG=Y4V(/))"], good, b"a packed date takes no separator", "packed separator"),
            (["OUTREC BUILD=(1,6,Y2T,WEEKDAY=CHAR4)"], good, b"expected CHAR3, CHAR9 or DIGIT1", "weekday form"),
            (["OUTREC BUILD=(1,6,Y2T,DT=(MD/))"], good, b"expected a date form", "DT= with two parts"),
            (["OUTREC BUILD=(7,8,Y4W)"], good, b"expected ',' and TOJUL=", "a four-digit year without conversion"),
            (["OUTREC BUILD=(18,2,Y2S)"], no_year, b"record 1 after the copy: OUTREC: the Y2S field at 18,2 holds no date",
             "widened: digits or a marked first byte"),
            (["INCLUDE COND=(1,8,CH,EQ,DATE1(C'NY'))"], good, b"expected one separator character",
             "today's date with a separator of more than one character"),
            (["OUTFIL FNAMES=SORTOUT,OUTREC=(1,6,Y2T,TOGREG=Y4T)", "SUM FIELDS=(1,2,Y2T)"], good,
             b"SUM adds numbers; a date format (Y2T) is no format to sum", "dates are not summed"),
        ]
        # the model sums numbers only
        check_refusals(self, cases, lambda controls: "SUM" not in controls[-1])


def check_refusals(test, cases, modelled=lambda controls: True):
    """Each case (controls, input, expected in the message, why) is refused with status 2,
    the message and no output; the model refuses it too where it models the job."""
    for controls, data, message, why in cases:
        with test.subTest(case=why), tempfile.TemporaryDirectory() as folder:
            result = test.run_job(folder, "copy", controls, [data])
            test.assertEqual(result.returncode, 2, why)
            test.assertIn(message, result.stderr, why)
            test.assertFalse(os.path.exists(os.path.join(folder, "main")), why)
            if not modelled(controls):
                continue
            with test.assertRaises(deck_model.ModelError, msg="the model refuses it too: " + why):
                test.expect("copy", controls, [data])


# ---- randomized differential run ---------------------------------------------------------

FIELDS = [("1,6,Y2T", 4), ("1,4,Y2T", 2), ("15,3,Y2U", 3), ("21,3,Y2X", 3), ("18,2,Y2C", 0),
          ("20,1,Y2B", 0), ("7,8,Y4W", 4)]
CONVERTIBLE = ["1,6,Y2T", "15,3,Y2U", "21,3,Y2X", "7,8,Y4W"]
WIDENED = ["1,6,Y2T", "1,4,Y2T", "15,3,Y2U", "21,3,Y2X", "18,2,Y2C", "20,1,Y2B"]


def random_constant(rng, field, others):
    years = 4 if field.endswith("Y4W") else 2
    if years == 2 and others in (4, 2, 3) and rng.random() < 0.4:
        kind = {4: "DATE1", 2: "DATE2", 3: "DATE3"}[others]
        return "Y'%s'%s" % (kind, rng.choice(["", "+%d" % rng.randint(0, 9999), "-%d" % rng.randint(0, 9999)]))
    digits = "".join(rng.choice("0123456789") for _ in range(years + others))
    if rng.random() < 0.2:
        digits = rng.choice("09") * len(digits)
    return "Y'%s'" % digits


def random_date_condition(rng):
    field, others = rng.choice(FIELDS)
    op = rng.choice(["EQ", "NE", "GT", "GE", "LT", "LE"])
    same = [f for f, n in FIELDS if n == others and f != field and "Y4" not in f and "Y4" not in field]
    if same and rng.random() < 0.3:
        return "%s,%s,%s" % (field, op, rng.choice(same))
    return "%s,%s,%s" % (field, op, random_constant(rng, field, others))


def random_conversion(rng):
    if rng.random() < 0.2:
        return rng.choice(WIDENED)
    field = rng.choice(CONVERTIBLE)
    return field + "," + rng.choice([
        "TOJUL=%s" % rng.choice(["Y4T", "Y2T", "Y4W(-)", "Y2W(/)", "Y4U", "Y2U", "Y4X", "Y2X"]),
        "TOGREG=%s" % rng.choice(["Y4T", "Y4T(.)", "Y2W", "Y4W(/)", "Y4V", "Y2V", "Y4Y", "Y2Y"]),
        "WEEKDAY=%s" % rng.choice(["CHAR3", "CHAR9", "DIGIT1"]),
        "DT=(%s%s)" % (rng.choice(["MD4", "DM4", "4MD", "YMD", "DMY"]), rng.choice("/-.")),
        "DTNS=(%s)" % rng.choice(["MD4", "4DM", "YMD"])])


# Keys: a character key and date keys of every kind the record holds.
KEYS = ["7,8,CH", "1,6,Y2T", "1,4,Y2T", "15,3,Y2U", "21,3,Y2X", "18,2,Y2C", "20,1,Y2B", "7,8,Y4W"]


def random_order(rng, name):
    keys = rng.sample(KEYS, rng.randint(1, 3))
    if rng.random() < 0.2:
        # FORMAT=Y2T for the Y2T keys, written without their format
        fields = ",".join(k.replace(",Y2T", "") + "," + rng.choice("AD") for k in keys)
        return "%s FIELDS=(%s),FORMAT=Y2T" % (name, fields)
    return "%s FIELDS=(%s)" % (name, ",".join(k + "," + rng.choice("AD") for k in keys))


def random_date_job(rng):
    command = rng.choice(["copy", "sort", "sort", "merge"])
    if command == "merge":
        # a merge of two inputs put in order by the model's own sort (merge_inputs)
        controls = [random_order(rng, "MERGE")]
        if rng.random() < 0.6:
            controls.insert(0, "OPTION CENTWIN=%s" % rng.choice(["0", "1950", "1970", str(rng.randint(1, 100))]))
        return command, controls
    controls = []
    if rng.random() < 0.6:
        controls.append("OPTION CENTWIN=%s" % rng.choice(["0", "1950", "1970", "2000", str(rng.randint(1, 100))]))
    if command == "sort":
        controls.append(random_order(rng, "SORT"))
    if rng.random() < 0.7:
        conditions = [random_date_condition(rng) for _ in range(rng.randint(1, 3))]
        joined = (",%s," % rng.choice(["AND", "OR"])).join(conditions)
        controls.append("%s COND=(%s)" % (rng.choice(["INCLUDE", "OMIT"]), joined))
    if rng.random() < 0.6:
        items = [random_conversion(rng) for _ in range(rng.randint(1, 3))]
        if rng.random() < 0.5:
            controls.append("OUTREC BUILD=(%s,24,1)" % ",".join(items))
        else:
            controls.append("OUTREC IFTHEN=(WHEN=(%s),OVERLAY=(25:%s))" % (random_date_condition(rng), items[0]))
    return command, controls


def merge_inputs(rng, controls, data):
    """Two inputs of the records of `data`, each in the order of the job's keys (the model's
    sort), one of them now and then out of order by a swap; or `data` as it is when its
    keys cannot be read."""
    job = deck_model.parse_job(controls, LENGTH)
    records = [data[i:i + LENGTH] for i in range(0, len(data), LENGTH)]
    cut = rng.randrange(len(records))
    halves = [records[:cut], records[cut:]]
    try:
        for half in halves:
            half.sort(key=functools.cmp_to_key(deck_model.job_model.key_compare(job["keys"])))
    except deck_model.ModelError:
        return [data]
    if rng.random() < 0.15 and len(halves[1]) > 2:
        at = rng.randrange(len(halves[1]) - 1)
        halves[1][at], halves[1][at + 1] = halves[1][at + 1], halves[1][at]
    return [b"".join(half) for half in halves]


class DateDifferentialRun(unittest.TestCase):
    """Random date jobs through the program and the model, with small memory and 1-4 threads."""

    JOBS = int(os.environ.get("FIXREC_DIFFERENTIAL_JOBS", "2000")) // 2

    def test_random_date_jobs_agree_with_the_model(self):
        rng = random.Random(40)
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        data = date_records(150, 41)
        agreed = refused = 0
        with tempfile.TemporaryDirectory() as folder:
            for n in range(self.JOBS):
                command, controls = random_date_job(rng)
                inputs = [data]
                if rng.random() < 0.2:
                    # one record no date conversion takes, and one no comparison or key takes
                    at = rng.randrange(150) * LENGTH
                    inputs = [data[:at] + rng.choice([b"990230", b"991301", b"99AB31"]) + data[at + 6:]]
                if command == "merge":
                    inputs = merge_inputs(rng, controls, inputs[0])
                extra = []
                if command == "merge":
                    extra += ["--memory", rng.choice(["4K", "1M"])]
                if command == "sort":
                    extra += ["--memory", rng.choice(["4K", "16K", "1M"]), "--threads", str(rng.randint(1, 4))]
                try:
                    expected = deck_model.run(deck_model.parse_job(controls, LENGTH), inputs, LENGTH, command, {})
                except deck_model.ModelError:
                    expected = None
                if agrees_with_model(self, folder, "job %d: %s %s" % (n, command, controls),
                                     expected and expected["main"],
                                     lambda: DateJobs.run_job(self, folder, command, controls, inputs, extra)):
                    agreed += 1
                else:
                    refused += 1
        self.assertGreater(agreed, self.JOBS // 2)
        self.assertGreater(refused, 0)


def agrees_with_model(test, folder, job, expected, run):
    """Runs the job (run() gives the program's result) with no earlier output left: True
    when it wrote the model's bytes `expected`, False when both refused it (None)."""
    main = os.path.join(folder, "main")
    if os.path.exists(main):
        os.remove(main)
    result = run()
    context = "%s\n%s" % (job, result.stderr.decode(errors="replace"))
    if expected is None:
        test.assertEqual(result.returncode, 2, context)
        test.assertFalse(os.path.exists(main), context)
        return False
    test.assertEqual(result.returncode, 0, context)
    with open(main, "rb") as f:
        test.assertEqual(f.read(), expected, context)
    return True


if __name__ == "__main__":
    unittest.main()
