"""OUTFIL reports through the program against the independent model of the dialect
(report_model), the refused reports with their messages, NULLOFL= per OUTFIL, and a
randomized differential run. FIXREC_PROGRAM names the program."""

import os
import random
import subprocess
import tempfile
import unittest

import deck_model
import job_model
import report_model
from job_model import ModelError
from test_batch_jobs import LENGTH, PROGRAM, make_records, sorted_by_key

# 2027-01-03 12:34:56 UTC: every date in a report is fixed by SOURCE_DATE_EPOCH.
EPOCH = "1798979696"

# The test record, positions from 1:
#   1-2 key letters, 3-5 ZD, 6-8 PD, 9-10 BI, 11-12 FI, 13-18 CSF text, 19 a letter, 20 LF
SORTED = sorted_by_key(make_records(40, 7))
FEW = sorted_by_key(make_records(5, 3))
# Data lines of 40 bytes: the key, the zoned value edited, blanks.
WIDE = "BUILD=(1,2,X,3,3,ZD,M12,40:X)"
WIDER = "BUILD=(1,2,X,3,3,ZD,M12,60:X)"

JOBS = [
    # (name, statements before the OUTFIL, its INCLUDE= and BUILD= operands, its report
    #  operands, input)
    ("report header, page headers with PAGE and a field, pages of LINES", [], WIDE,
     "HEADER1=('Monthly report',/,DATE,X,TIME),HEADER2=(1:'Page',PAGE,20:'first key ',1,2),"
     "LINES=8", SORTED),
    ("page trailer follows the last line with its counts", [], WIDE,
     "HEADER2=('Key  Value'),TRAILER2=('on page',COUNT,X,'so far',SUBCOUNT),LINES=7", SORTED),
    ("sections with headers, trailers, totals and a new page each", [], WIDER,
     "SECTIONS=(1,1,SKIP=P,HEADER3=('Group ',1,1),TRAILER3=(2/,'n=',COUNT,X,TOT=(3,3,ZD),"
     "X,SUBTOT=(3,3,ZD))),HEADER2=(30:'p',PAGE),LINES=9,TRAILER1=('All',COUNT15)", SORTED),
    ("sections apart by blank lines, detail left out, minimum, maximum, average", [], WIDER,
     "SECTIONS=(1,2,SKIP=2L,TRAILER3=(1,2,MIN=(6,3,PD),MAX=(6,3,PD),AVG=(9,2,BI))),NODETAIL,"
     "LINES=10", SORTED),
    ("edit masks, TO= and LENGTH= on statistics", [], "BUILD=(1,20,60:X)",
     "TRAILER1=(COUNT=(M11,LENGTH=4),X,TOT=(6,3,PD,M12,LENGTH=12),X,TOT=(3,3,ZD,TO=ZD,"
     "LENGTH=10),X,AVG=(9,2,BI,EDIT=(IIT.T)),X,SUBMAX=(11,2,FI,M26))", SORTED),
    ("fields of the record edited in headers and trailers", [], WIDE,
     "HEADER2=(1,2,X,3,3,ZD,M11,X,9,2,BI,EDIT=(II-IT)),TRAILER2=('last ',1,2,C'|',6,3,PD,M4),"
     "LINES=6", SORTED),
    ("constants: doubled quotes, repeats, hex, line ends with and without commas", [], WIDE,
     "HEADER1=('it''s',2'ab',3X,X'2A2A',3/'after three'/,C'end'),TRAILER1=(/'last')", FEW),
    ("carriage control blanked, or removed", [], WIDE,
     "HEADER1=('title'),HEADER2=('head'),TRAILER1=('end'),BLKCCH1,BLKCCH2,BLKCCT1,LINES=4",
     SORTED),
    ("REMOVECC drops the control byte", [], WIDE,
     "HEADER2=('head',PAGE),TRAILER2=('tail'),REMOVECC,LINES=5", SORTED),
    ("LINES=ANSI: one page however long", [], WIDE,
     "HEADER2=('head',PAGE),TRAILER2=('tail',COUNT),LINES=ANSI", SORTED),
    ("a report of no record still has its headers and trailers", ["OPTION NULLOFL=RC0"],
     "INCLUDE=(1,1,CH,EQ,C'Z'),BUILD=(1,20,40:X)",
     "HEADER1=('title'),HEADER2=('page',PAGE),TRAILER2=('n',COUNT),TRAILER1=('total',"
     "TOT=(3,3,ZD))", SORTED),
    ("the records an OUTFIL keeps, sorted", ["SORT FIELDS=(19,1,CH,D,1,2,CH,A)"],
     "INCLUDE=(19,1,CH,NE,C'z'),BUILD=(19,1,X,1,2,30:X)",
     "SECTIONS=(19,1,HEADER3=('letter ',19,1),TRAILER3=(COUNT)),TRAILER1=(COUNT)",
     make_records(50, 9)),
    ("the record without a BUILD is the line", [], "",
     "HEADER1=('records'),TRAILER1=(COUNT=(LENGTH=5))", FEW),
    ("trailers show the last record's fields past the section and every header's", [], WIDE,
     "SECTIONS=(1,1,TRAILER3=('last ',13,6)),HEADER2=('p',PAGE),LINES=7,"
     "TRAILER2=('page ends at ',3,3,ZD,M11),TRAILER1=('end ',9,2,BI,M11)", SORTED),
    ("two section fields: inner trailers first, then the new headers, statistics per level",
     ["SORT FIELDS=(1,1,CH,A,2,1,CH,A)"], WIDER,
     "SECTIONS=(1,1,HEADER3=('major ',1,1),TRAILER3=('major ',1,1,' n=',COUNT,X,"
     "TOT=(3,3,ZD),X,SUBTOT=(3,3,ZD)),2,1,HEADER3=(3:'minor ',1,2),TRAILER3=(3:'minor ',"
     "1,2,' n=',COUNT,X,MIN=(6,3,PD),MAX=(6,3,PD))),TRAILER1=('all',COUNT)",
     make_records(40, 11)),
    ("three fields, each with its own SKIP= after its trailer, on short pages",
     ["SORT FIELDS=(1,2,CH,A,19,1,CH,A)"], WIDER,
     "SECTIONS=(1,1,SKIP=P,TRAILER3=('end of ',1,1,X,COUNT),2,1,SKIP=2L,HEADER3=('  ',1,2),"
     "TRAILER3=('  end of ',1,2,X,AVG=(9,2,BI)),19,1,SKIP=1L,HEADER3=('    letter ',19,1)),"
     "HEADER2=('p',PAGE),TRAILER2=('on page',COUNT),LINES=12", make_records(60, 12)),
    ("an inner new page and an outer field without lines of its own, detail left out",
     ["SORT FIELDS=(19,1,CH,A,1,1,CH,A)"], WIDER,
     "SECTIONS=(19,1,SKIP=1L,1,1,SKIP=P,HEADER3=(19,1,X,1,1),TRAILER3=(COUNT15,X,"
     "SUBCOUNT)),NODETAIL,HEADER2=('p',PAGE,X,19,1)", make_records(50, 13)),
]


def environment():
    env = dict(os.environ)
    env["SOURCE_DATE_EPOCH"] = EPOCH
    env["TZ"] = "UTC"
    return env


def outfil_text(operands):
    return "OUTFIL " + ",".join(o for o in operands if o)


def model_report(controls, outfil, report, data, command="copy"):
    """The report's bytes as the model makes them."""
    received_job = deck_model.parse_job(controls + [outfil_text([_select_only(outfil)])], LENGTH)
    received = deck_model.run(received_job, [data], LENGTH, command, {})["main"]
    lines_job = deck_model.parse_job(controls + [outfil_text([outfil])], LENGTH)
    lines = deck_model.run(lines_job, [data], LENGTH, command, {})["main"]
    records = [received[i:i + LENGTH] for i in range(0, len(received), LENGTH)]
    width = len(lines) // len(records) if records else _width_of(outfil)
    data_lines = [lines[i:i + width] for i in range(0, len(lines), width)]
    parsed = report_model.parse(job_model.keywords(report), LENGTH)
    return report_model.render(parsed, records, data_lines, width)


def _select_only(outfil):
    return ",".join(k + "=" + v for k, v in job_model.keywords(outfil) if k == "INCLUDE") if outfil else ""


def _width_of(outfil):
    for key, value in job_model.keywords(outfil):
        if key == "BUILD":
            return deck_model.Reformat([("BUILD", value)], LENGTH).length
    return LENGTH


class ReportJobs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The model reads the clock as the program does.
        cls.saved = {k: os.environ.get(k) for k in ("SOURCE_DATE_EPOCH", "TZ")}
        os.environ.update(SOURCE_DATE_EPOCH=EPOCH, TZ="UTC")

    @classmethod
    def tearDownClass(cls):
        for key, value in cls.saved.items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value

    def run_job(self, folder, controls, outfil_operands, data, command="copy", extra=()):
        path = os.path.join(folder, "in")
        with open(path, "wb") as f:
            f.write(data)
        args = [PROGRAM, command, "--record-length", str(LENGTH), "-o", os.path.join(folder, "out")]
        for text in controls + [outfil_text(outfil_operands)]:
            args += ["-c", text]
        return subprocess.run(args + list(extra) + [path], cwd=folder, capture_output=True,
                              env=environment())

    def expect(self, controls, outfil, report, data):
        command = "sort" if any(c.startswith("SORT") for c in controls) else "copy"
        expected = model_report(controls, outfil, report, data, command)
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, controls, [outfil, report], data, command)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "out"), "rb") as f:
                got = f.read()
        self.assertEqual(got, expected)
        return got

    def test_reports_match_the_model(self):
        for name, controls, outfil, report, data in JOBS:
            with self.subTest(job=name):
                self.expect(controls, outfil, report, data)

    def test_a_page_is_lines_less_its_header_and_trailer(self):
        # Read back from the bytes: every page holds LINES lines, the last one fewer.
        got = self.expect([], WIDE, "HEADER2=('h1',/,'h2'),TRAILER2=('t'),LINES=7", SORTED)
        lines = [got[i:i + 41] for i in range(0, len(got), 41)]
        starts = [i for i, line in enumerate(lines) if line[:1] == b"1"]
        sizes = [b - a for a, b in zip(starts, starts[1:] + [len(lines)])]
        self.assertTrue(all(size == 7 for size in sizes[:-1]), sizes)
        self.assertEqual(sum(size - 3 for size in sizes), len(SORTED) // LENGTH)

    def test_ebcdic_report_text_and_control_are_in_ebcdic(self):
        report = "HEADER2=('Page',PAGE),TRAILER1=('n=',COUNT),NODETAIL,LINES=5"
        outfil = "BUILD=(1,2,20:X)"
        expected = model_report([], outfil, report, SORTED).decode("latin-1").encode("cp037")
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, [], [outfil, report], SORTED, extra=["--charset", "ebcdic"])
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "out"), "rb") as f:
                self.assertEqual(f.read(), expected)

    def test_refused_reports_name_the_reason_and_write_nothing(self):
        cases = [
            # (report operands, other operands, expected in the message, why)
            ("HEADER1=('a title far longer than the line of forty bytes ....')", WIDE,
             b"past the report's lines of 40 bytes", "a header item past the line"),
            ("TRAILER1=(35:COUNT)", WIDE, b"past the report's lines", "a count past the line"),
            ("LINES=0", WIDE, b"from 1 to 255", "no page without lines"),
            ("LINES=X", WIDE, b"expected a page length", "LINES takes a number or ANSI"),
            ("HEADER2=('a'),TRAILER2=('b',/,'c'),LINES=3", WIDE, b"leaves no line for data",
             "the page header and trailer fill the page"),
            ("HEADER1=(COUNT)", WIDE, b"belongs to a trailer", "statistics are written in trailers"),
            ("TRAILER1=(TOT=(1,2,CH))", WIDE, b"needs a numeric field", "a total of text"),
            ("TRAILER1=(TOT=(19,3,ZD))", WIDE, b"past the end of the OUTFIL's record",
             "a total's field past the record"),
            ("HEADER2=(15,8)", WIDE, b"past the end of the OUTFIL's record", "a header field past it"),
            ("SECTIONS=(19,5)", WIDE, b"past the end of the OUTFIL's record", "a section field past it"),
            ("HEADER3=('x')", WIDE, b"belongs inside SECTIONS", "a section header outside SECTIONS"),
            ("SECTIONS=(1,1,2,20)", WIDE, b"past the end of the OUTFIL's record",
             "a minor section field past it"),
            ("SECTIONS=(1,1,HEADER3=('a'),2,1,HEADER3=('b'),HEADER3=('c'))", WIDE,
             b"HEADER3 is given twice", "one header for each field"),
            ("SECTIONS=(1,1,SKIP=P,SKIP=2L)", WIDE, b"SKIP is given twice", "one SKIP for a field"),
            ("SECTIONS=(1,1,SKIP=256L)", WIDE, b"from 0 to 255", "at most 255 blank lines"),
            ("SECTIONS=(1,1,2)", WIDE, b"expected ','", "a field needs its length"),
            ("SECTIONS=(1,1),SECTIONS=(2,1)", WIDE, b"SECTIONS is given twice",
             "the fields stand in one SECTIONS"),
            ("HEADER1=('a'),HEADER1=('b')", WIDE, b"HEADER1 is given twice", "one header of a kind"),
            ("HEADER1=('a' 'b')", WIDE, b"expected ','", "items need commas but beside /"),
            ("HEADER1=(SEQNUM,3,ZD)", WIDE, b"SEQNUM belongs to a BUILD", "no numbering of lines"),
            ("HEADER1=(" + "200/," * 2 + "'x')", WIDE, b"at most 255 lines",
             "a header longer than the longest page"),
            ("TRAILER1=(COUNT=(ADD,+1))", WIDE, b"no arithmetic", "a count takes edits only"),
            ("HEADER1=('x'),SPLIT", "FNAMES=(A,B)," + WIDE, b"do not apply",
             "a report is not dealt among outputs"),
        ]
        for report, operands, message, why in cases:
            with self.subTest(why=why), tempfile.TemporaryDirectory() as folder:
                extra = ["--output", "A=a", "--output", "B=b"] if "FNAMES" in operands else []
                result = self.run_job(folder, [], [operands, report], SORTED, extra=extra)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(sorted(os.listdir(folder)), ["in"])
                if "FNAMES" not in operands and b"expected" not in message:
                    with self.assertRaises((ModelError, ValueError, KeyError, IndexError)):
                        model_report([], operands, report, SORTED)

    def test_a_break_of_a_major_field_ends_every_minor_section_first(self):
        # Records AX, AY, BY (then a LF): the minor field alone changes at AY, both at BY,
        # where B's header comes before Y's although Y was the field already shown.
        data = b"".join(key.ljust(LENGTH - 1, b".") + b"\n" for key in (b"AX", b"AY", b"BY"))
        report = ("SECTIONS=(1,1,HEADER3=('H1 ',1,1),TRAILER3=('T1 ',1,1,COUNT=(LENGTH=2)),"
                  "2,1,HEADER3=('H2 ',2,1),TRAILER3=('T2 ',2,1,COUNT=(LENGTH=2))),REMOVECC")
        expected = [b"H1 A", b"H2 X", b"AX", b"T2 X 1", b"H2 Y", b"AY", b"T2 Y 1", b"T1 A 2",
                    b"H1 B", b"H2 Y", b"BY", b"T2 Y 1", b"T1 B 1"]
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, [], ["BUILD=(1,2,10:X)", report], data)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "out"), "rb") as f:
                got = f.read()
        self.assertEqual([got[i:i + 10].rstrip() for i in range(0, len(got), 10)], expected)
        self.assertEqual(model_report([], "BUILD=(1,2,10:X)", report, data), got)

    def test_a_statistic_that_outgrows_its_mask_fails_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            result = self.run_job(folder, [], [WIDE, "TRAILER1=(COUNT=(LENGTH=1))"], SORTED)
            self.assertEqual(result.returncode, 2)
            self.assertIn(b"COUNT", result.stderr)
            self.assertEqual(sorted(os.listdir(folder)), ["in"])
        with self.assertRaises(ModelError):
            model_report([], WIDE, "TRAILER1=(COUNT=(LENGTH=1))", SORTED)

    def test_nullofl_of_an_outfil_is_over_the_option(self):
        empty = "FNAMES=E,INCLUDE=(1,1,CH,EQ,C'Z')"
        full = "FNAMES=F"
        cases = [
            # (OPTION NULLOFL, the empty OUTFIL's own, the full one's, status, written, why)
            ("RC16", "NULLOFL=RC0", "", 0, True, "its own RC0 over the option's RC16"),
            ("RC0", "NULLOFL=RC4", "", 4, True, "its own RC4 warns"),
            ("RC4", "NULLOFL=RC16", "", 2, False, "its own RC16 is an error; nothing written"),
            ("RC4", "", "NULLOFL=RC16", 4, True, "RC16 of a full output changes nothing"),
            ("RC16", "", "NULLOFL=RC0", 2, False, "the option holds where the OUTFIL says nothing"),
        ]
        for option, own, other, status, written, why in cases:
            with self.subTest(why=why), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "in")
                with open(path, "wb") as f:
                    f.write(SORTED)
                args = [PROGRAM, "copy", "--record-length", str(LENGTH), "-c", "OPTION NULLOFL=" + option,
                        "-c", outfil_text([empty, own]), "-c", outfil_text([full, other]),
                        "--output", "E=" + os.path.join(folder, "e"),
                        "--output", "F=" + os.path.join(folder, "f"), path]
                result = subprocess.run(args, cwd=folder, capture_output=True)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(os.path.exists(os.path.join(folder, "e")), written)
                self.assertEqual(os.path.exists(os.path.join(folder, "f")), written)
                if written:
                    with open(os.path.join(folder, "e"), "rb") as f:
                        self.assertEqual(f.read(), b"")
                if status == 4:
                    self.assertIn(b"E", result.stderr)

    def test_random_reports_match_the_model(self):
        rng = random.Random(int(os.environ.get("FIXREC_REPORT_SEED", "35")))
        for round_number in range(40):
            report = random_report(rng)
            data = sorted_by_key(make_records(rng.randint(0, 60), rng.randint(0, 10 ** 6),
                                              keys=rng.choice(["AB", "ABC", "A"])))
            with self.subTest(round=round_number, report=report):
                self.expect([], WIDER, report, data)


# IFTRAIL: (name, the OUTFIL's INCLUDE= and BUILD=, IFTRAIL=, input records)
TRAILED = [b"HDR 2027-01-03".ljust(LENGTH - 1) + b"\n"] + \
    [SORTED[i:i + LENGTH] for i in range(0, 20 * LENGTH, LENGTH)] + [b"TRL 0000 000000000".ljust(LENGTH - 1) + b"\n"]
TRAILER_JOBS = [
    ("header kept, trailer counts and totals the kept records", "INCLUDE=(19,1,CH,NE,C'x')",
     "(HD=YES,TRLID=(1,3,CH,EQ,C'TRL'),TRLUPD=(5:COUNT=(M11,LENGTH=4),10:TOT=(3,3,ZD,TO=ZD,LENGTH=9)))",
     TRAILED),
    ("no header: the first record is data; a BUILD that keeps the length", "BUILD=(1,2,C'--',5,16)",
     "(TRLID=(1,3,CH,EQ,C'TRL'),TRLUPD=(5:COUNT,14:MAX=(9,2,BI,EDIT=(TTTTT))))", TRAILED),
    ("a last record that is no trailer is data", "",
     "(HD=YES,TRLID=(1,3,CH,EQ,C'END'),TRLUPD=(5:COUNT))", TRAILED),
    ("header and trailer only", "INCLUDE=(1,1,CH,EQ,C'#')",
     "(HD=YES,TRLID=(1,1,CH,EQ,C'T'),TRLUPD=(5:COUNT15=(LENGTH=4),10:AVG=(9,2,BI,M11,LENGTH=5)))",
     TRAILED),
]


def model_iftrail(outfil, iftrail, records):
    parsed = report_model.parse_iftrail(iftrail, LENGTH)
    header, middle, trailer = report_model.split_iftrail(parsed, records)

    def through(operands):
        job = deck_model.parse_job([outfil_text([operands])], LENGTH)
        return deck_model.run(job, [b"".join(middle)], LENGTH, "copy", {})["main"]
    kept = through(_select_only(outfil))
    out = (header or b"") + through(outfil)
    if trailer is not None:
        kept_records = [kept[i:i + LENGTH] for i in range(0, len(kept), LENGTH)]
        out += report_model.updated_trailer(parsed, trailer, kept_records)
    return out


class TrailerJobs(unittest.TestCase):
    def test_trailers_match_the_model(self):
        for name, outfil, iftrail, records in TRAILER_JOBS:
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                data = b"".join(records)
                result = ReportJobs.run_job(self, folder, [], [outfil, "IFTRAIL=" + iftrail], data)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(folder, "out"), "rb") as f:
                    self.assertEqual(f.read(), model_iftrail(outfil, iftrail, records))

    def test_refused_iftrail(self):
        cases = [
            # (operands, expected in the message, why)
            ("BUILD=(1,10),IFTRAIL=(TRLID=(1,1,CH,EQ,C'T'),TRLUPD=(1:COUNT))", b"must keep their length",
             "the header and trailer are written as they are"),
            ("IFTRAIL=(TRLID=(1,1,CH,EQ,C'T'),TRLUPD=(15:COUNT))", b"past the trailer record",
             "an updated field past the record"),
            ("IFTRAIL=(TRLUPD=(1:COUNT))", b"needs TRLID", "no way to know the trailer"),
            ("IFTRAIL=(TRLID=(1,1,CH,EQ,C'T'),TRLUPD=(1:'x'))", b"TRLUPD takes", "only statistics are updated"),
            ("IFTRAIL=(TRLID=(1,1,CH,EQ,C'T'),TRLUPD=(1:COUNT)),TRAILER1=('x')", b"takes no report",
             "a report's trailer and the input's own do not mix"),
            ("IFTRAIL=(TRLID=(25,1,CH,EQ,C'T'),TRLUPD=(1:COUNT))", b"past", "TRLID's field past the record"),
            ("IFTRAIL=(TRLID=(1,3,CH,EQ,C'TRL'),TRLUPD=(5:TOT=(6,3,PD)))", b"holds no valid PD",
             "without HD=YES the first record is data, and its field no number"),
        ]
        for operands, message, why in cases:
            with self.subTest(why=why), tempfile.TemporaryDirectory() as folder:
                result = ReportJobs.run_job(self, folder, [], [operands], b"".join(TRAILED))
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(sorted(os.listdir(folder)), ["in"])


def random_report(rng):
    """A report of a random choice of the operands, each with a random choice of items."""
    operands = []
    if rng.random() < 0.5:
        operands.append("HEADER1=('title',%s/,DATE=(4MD-),X,TIME)" % rng.choice(["", "2", "3"]))
    header2 = rng.random() < 0.6
    trailer2 = rng.random() < 0.5
    if header2:
        operands.append(rng.choice(["HEADER2=('page',PAGE)", "HEADER2=(1,2,20:PAGE,/)",
                                    "HEADER2=(5:'k',1,2,/,'--')"]))
    if trailer2:
        operands.append(rng.choice(["TRAILER2=(COUNT,SUBCOUNT)", "TRAILER2=('t',TOT=(3,3,ZD))",
                                    "TRAILER2=(1,2,SUBAVG=(9,2,BI),MIN=(3,3,ZD))"]))
    if rng.random() < 0.6:
        fields = rng.choice([["1,1"], ["1,2"], ["2,1"], ["1,1", "2,1"], ["2,1", "1,1"],
                             ["1,1", "19,1"], ["1,1", "2,1", "19,1"], ["19,1", "1,2", "2,1"]])
        levels = []
        for field in fields:
            skip = rng.choice(["", ",SKIP=P", ",SKIP=0L", ",SKIP=1L", ",SKIP=3L"])
            parts = rng.choice([",HEADER3=('sec',1,2)", ",TRAILER3=(COUNT,SUBTOT=(6,3,PD))",
                                ",HEADER3=(1,1,/),TRAILER3=(/,MAX=(11,2,FI),COUNT15)",
                                ",HEADER3=(19,1),TRAILER3=(19,1,AVG=(3,3,ZD),MIN=(9,2,BI))", ""])
            levels.append(field + skip + parts)
        operands.append("SECTIONS=(%s)" % ",".join(levels))
    if rng.random() < 0.3:
        operands.append("TRAILER1=(COUNT,X,TOT=(3,3,ZD),AVG=(6,3,PD,M12,LENGTH=9))")
    lines = rng.choice([None, "ANSI", str(rng.randint(4, 14))])  # HEADER2 and TRAILER2 take 3
    if lines:
        operands.append("LINES=" + lines)
    for flag in ("NODETAIL", "REMOVECC", "BLKCCH1", "BLKCCH2", "BLKCCT1"):
        if rng.random() < 0.15:
            operands.append(flag)
    if not operands:
        operands.append("TRAILER1=(COUNT)")
    rng.shuffle(operands)
    return ",".join(operands)


if __name__ == "__main__":
    unittest.main()
