"""Decks as job libraries hold them, through the program and against the independent
model of the dialect (deck_model): the reformatting vocabulary, the deck syntax, and the
messages of what is refused. FIXREC_PROGRAM names the program."""

import os
import random
import subprocess
import tempfile
import unittest

import deck_model
import job_runs
from job_runs import write_inputs
from test_batch_jobs import INPUT, LENGTH, PROGRAM, make_records, sorted_by_key

# 2027-01-03 12:34:56 UTC: every date constant is fixed by SOURCE_DATE_EPOCH.
EPOCH = "1798979696"

# The test record, positions from 1:
#   1-2 key letters, 3-5 ZD, 6-8 PD, 9-10 BI, 11-12 FI, 13-18 CSF text, 19 a letter, 20 LF
SMALL = INPUT[:40 * LENGTH]
WHOLE = make_records(60, 5)  # CSF fields may hold fractions: only for jobs that skip 13-18

JOBS = [
    # (name, command, controls, options, inputs)
    ("column positions fill with blanks", "copy", ["OUTREC BUILD=(1,2,10:19,1,15:C'|')"], [], [SMALL]),
    ("OPTION COPY under sort copies", "sort", ["OPTION COPY", "INREC BUILD=(19,1,1,2)"], [], [SMALL]),
    ("FIELDS=COPY under merge copies", "merge", ["MERGE FIELDS=COPY"], [], [SMALL]),
    ("OPTION with ignored operands", "sort",
     ["OPTION DYNALLOC=(SYSDA,3),FILSZ=E5000,NOLIST,MSGPRT=CRITICAL,AVGRLEN=20,MAINSIZE=MAX,"
      "RESINV=0,SORTDD=SORT,SIZE=E100,EQUALS", "SORT FIELDS=(1,2,CH,A)"], [], [SMALL]),
    ("FORMAT= before FIELDS=, EQUALS and STOPAFT on SORT", "sort",
     ["SORT FORMAT=CH,FIELDS=(2,1,A,1,1,D),EQUALS,STOPAFT=25,SKIPREC=3"], [], [SMALL]),
    ("OVERLAY in place and past the end", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "OUTREC OVERLAY=(1:C'**',19:C'#',22:1,2,C'!')"], [], [SMALL]),
    ("OVERLAY items follow each other", "copy", ["INREC OVERLAY=(3:C'ab',C'cd',X)"], [], [SMALL]),
    ("predefined masks on zoned and packed", "copy",
     ["OUTREC BUILD=(3,3,ZD,M0,C'|',3,3,ZD,M1,C'|',6,3,PD,M2,C'|',6,3,PD,M3,C'|',6,3,PD,M4,C'|',"
      "6,3,PD,M5,C'|',3,3,ZD,M10,C'|',3,3,ZD,M11,C'|',6,3,PD,M12,X'0A')"], [], [SMALL]),
    ("masks M13 to M26", "copy",
     ["OUTREC BUILD=(6,3,PD,M13,6,3,PD,M14,6,3,PD,M15,6,3,PD,M16,6,3,PD,M17,6,3,PD,M18,6,3,PD,M19,"
      "6,3,PD,M20,6,3,PD,M21,6,3,PD,M22,6,3,PD,M23,6,3,PD,M24,6,3,PD,M25,6,3,PD,M26,X'0A')"], [], [SMALL]),
    ("fixed masks M6 to M9 on binary", "copy",
     ["OUTREC BUILD=(9,2,BI,M6,9,2,BI,M7,9,2,BI,M8,9,2,BI,M9,X'0A')"], [], [SMALL]),
    ("EDIT= with SIGNS= and LENGTH=", "copy",
     ["OUTREC BUILD=(6,3,PD,EDIT=(SI,IIT.TT),SIGNS=(+,-),X,11,2,FI,EDIT=(TTTTTS),SIGNS=(,,+,-),"
      "X,3,3,ZD,EDIT=(IIT),LENGTH=6,X,9,2,BI,M11,LENGTH=5,X'0A')"], [], [SMALL]),
    ("binary and signed binary edited", "copy", ["OUTREC BUILD=(9,2,BI,M12,X,11,2,FI,M12,X'0A')"], [],
     [SMALL]),
    ("TO= conversions", "copy",
     ["OUTREC BUILD=(3,3,ZD,TO=PD,6,3,PD,TO=ZD,11,2,FI,TO=FI,LENGTH=2,6,3,PD,TO=FS,9,2,BI,TO=BI,"
      "LENGTH=2,3,3,ZD,TO=ZD,LENGTH=6,X'0A')"], [], [SMALL]),
    ("arithmetic with precedence", "copy",
     ["OUTREC BUILD=(3,3,ZD,ADD,6,3,PD,MUL,+2,M12,LENGTH=12,X,9,2,BI,SUB,11,2,FI,DIV,+3,TO=ZD,"
      "LENGTH=6,X,9,2,BI,MOD,+7,EDIT=(TT),X,3,3,ZD,MIN,11,2,FI,MAX,-50,M12,LENGTH=8,X'0A')"], [],
     [SMALL]),
    ("SEQNUM with START, INCR and RESTART", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "OUTREC BUILD=(1,2,SEQNUM,4,ZD,SEQNUM,3,PD,START=100,INCR=-7,"
      "SEQNUM,2,ZD,RESTART=(1,2),SEQNUM,2,BI,SEQNUM,5,FS,START=-3,X'0A')"], [], [SMALL]),
    ("INREC SEQNUM counts before the sort", "sort",
     ["INREC OVERLAY=(21:SEQNUM,3,ZD)", "SORT FIELDS=(1,2,CH,D)"], [], [SMALL]),
    ("IFTHEN with INIT, conditions, HIT=NEXT and NONE", "sort",
     ["SORT FIELDS=(1,2,CH,A)",
      "OUTREC IFTHEN=(WHEN=INIT,OVERLAY=(25:SEQNUM,3,ZD)),"
      "IFTHEN=(WHEN=(1,1,CH,EQ,C'A'),OVERLAY=(30:C'first',SEQNUM,2,ZD),HIT=NEXT),"
      "IFTHEN=(WHEN=(2,1,CH,EQ,C'B'),BUILD=(1,2,C'-B-',25,3)),"
      "IFTHEN=(WHEN=NONE,OVERLAY=(1:C'no'))"], [], [SMALL]),
    ("IFTHEN without NONE leaves records, IFOUTLEN cuts", "copy",
     ["INREC IFTHEN=(WHEN=(19,1,CH,EQ,C'x'),BUILD=(19,1,3,3,ZD,M12,C'-longer-than-twenty')),"
      "IFOUTLEN=24"], [], [SMALL]),
    ("IFTHEN in an OUTFIL", "copy",
     ["OUTFIL FNAMES=OUT,IFTHEN=(WHEN=(3,3,ZD,GT,0),OVERLAY=(1:C'+')),IFTHEN=(WHEN=NONE,OVERLAY=(1:C'-'))"],
     ["--output", "OUT={OUT}"], [SMALL]),
    ("FINDREP with IN list, STARTPOS and DO", "copy",
     ["INREC FINDREP=(IN=(C'A',C'B'),OUT=C'xyz',STARTPOS=2,DO=1)"], [], [SMALL]),
    ("FINDREP INOUT shrinks and pads", "copy", ["OUTREC FINDREP=(INOUT=(C'AB',C'',C'C',C'cc'),ENDPOS=2)"],
     [], [SMALL]),
    ("CHANGE with NOMATCH", "copy",
     ["OUTREC BUILD=(1,1,CHANGE=(5,C'A',C'alpha',C'B',C'beta',C'C',19,1),NOMATCH=(C'?'),X'0A')"], [],
     [SMALL]),
    ("TRAN=UTOL and LTOU", "copy", ["OUTREC BUILD=(1,2,TRAN=UTOL,19,1,TRAN=LTOU,20,1)"], [], [SMALL]),
    ("date and time constants", "copy",
     ["INREC BUILD=(DATE1,DATE1(-),DATE2,DATE2(/),DATE3,DATE3(.),DATE4,&DATE,&TIME,TIME1,TIME1(:),"
      "TIME2,TIME3,DATE1+30,DATE1-3,DATE2+13,DATE3-365,&DATE=(4MD-),&DATENS=(DMY),DATE=(MD4/),"
      "&TIMENS=(24),X'0A')"], [], [INPUT[:3 * LENGTH]]),
    ("XSUM keeps the dropped records", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=NONE,XSUM"], ["--output", "SORTXSUM={SORTXSUM}"], [SMALL]),
    ("a deck with card numbers and remarks", "sort",
     ["* a job as a library holds it\n"
      "  SORT FIELDS=(1,2,CH,A)                 SORT BY KEY                  00010000\n"
      "  INCLUDE COND=(19,1,CH,NE,C'x'),   - drop the x records\n"
      "               FORMAT=CH\n"
      "  OUTREC BUILD=(1,2, 5:3,3,ZD,M12,        - the value\n"
      "                C' ')                                                 00030000\n"], [], [SMALL]),
    ("spaced statements are read as before", "copy",
     ["  INCLUDE COND=( 3 , 3 , ZD , GT , 0 ,\n   AND , 19,1,CH,EQ,C'y')\n  OUTREC BUILD=(1, 2, 19, 2)\n"],
     [], [SMALL]),
    ("substring search both ways", "copy",
     ["INCLUDE COND=(1,20,SS,EQ,C'B',AND,1,2,SS,NE,C'AA,BB,CC')"], [], [SMALL]),
    ("constant lists", "copy",
     ["INCLUDE COND=(1,2,CH,EQ,(C'AB',C'BA',C'CC'),AND,19,1,CH,NE,(C'x',C'y'),OR,9,2,BI,EQ,(7,5))"], [], [SMALL]),
    ("NUM tests", "copy",
     ["OUTFIL FNAMES=GOOD,INCLUDE=(13,6,FS,EQ,NUM,AND,3,3,PD,EQ,NUM)",
      "OUTFIL FNAMES=BAD,INCLUDE=(3,3,PD,NE,NUM)",
      "OUTFIL FNAMES=ZD,INCLUDE=(19,1,ZD,EQ,NUM)"],
     ["--output", "GOOD={GOOD}", "--output", "BAD={BAD}", "--output", "ZD={ZD}"], [SMALL]),
    ("bit tests", "copy",
     ["OUTFIL FNAMES=ON,INCLUDE=(9,2,BI,BO,X'0101')", "OUTFIL FNAMES=OFF,INCLUDE=(19,1,BI,NONE,X'06')",
      "OUTFIL FNAMES=MIX,INCLUDE=(11,2,BI,BM,X'8001')",
      "OUTFIL FNAMES=PAT,INCLUDE=(19,1,BI,EQ,B'0111100.',OR,11,1,BI,BNZ,X'80')"],
     ["--output", "ON={ON}", "--output", "OFF={OFF}", "--output", "MIX={MIX}", "--output", "PAT={PAT}"],
     [SMALL]),
    ("& and | for AND and OR", "copy", ["INCLUDE COND=(1,1,CH,EQ,C'A',&,19,1,CH,EQ,C'x',|,2,1,CH,EQ,C'C')"],
     [], [SMALL]),
    # Names, ranges and splits of OUTFIL.
    ("FILES names, SPLIT deals one record to each in turn", "copy", ["OUTFIL FILES=(1,02,A),SPLIT"],
     ["--output", "SORTOF1={SORTOF1}", "--output", "SORTOF02={SORTOF02}", "--output", "SORTOFA={SORTOFA}"],
     [SMALL]),
    ("SPLITBY deals n at a time, SPLIT1R n to each and the rest to the last", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "OUTFIL FNAMES=(B1,B2,B3),SPLITBY=4",
      "OUTFIL FNAMES=(R1,R2,R3),SPLIT1R=7,BUILD=(1,2,19,2)"],
     ["--output", "B1={B1}", "--output", "B2={B2}", "--output", "B3={B3}", "--output", "R1={R1}",
      "--output", "R2={R2}", "--output", "R3={R3}"], [SMALL]),
    ("STARTREC, ENDREC and SAMPLE count the records after the sort", "sort",
     ["SORT FIELDS=(1,2,CH,D)", "OUTFIL FNAMES=RANGE,STARTREC=5,ENDREC=22",
      "OUTFIL FNAMES=EVERY,STARTREC=3,SAMPLE=4", "OUTFIL FNAMES=PAIRS,ENDREC=30,SAMPLE=(5,2)",
      "OUTFIL FNAMES=TAIL,STARTREC=39"],
     ["--output", "RANGE={RANGE}", "--output", "EVERY={EVERY}", "--output", "PAIRS={PAIRS}",
      "--output", "TAIL={TAIL}"], [SMALL]),
    ("SAMPLE before INCLUDE, ACCEPT after it, SAVE takes what none wrote", "copy",
     ["OUTFIL FNAMES=A,SAMPLE=2,INCLUDE=(1,1,CH,EQ,C'A'),ACCEPT=3",
      "OUTFIL FNAMES=B,STARTREC=10,ENDREC=12,ACCEPT=ALL", "OUTFIL FNAMES=REST,SAVE,ACCEPT=20"],
     ["--output", "A={A}", "--output", "B={B}", "--output", "REST={REST}"], [SMALL]),
    ("an OUTFIL without FNAMES writes -o", "sort",
     ["SORT FIELDS=(1,2,CH,A)", "OUTFIL STARTREC=4,ACCEPT=9,BUILD=(1,2,20,1)"], [], [SMALL]),
    ("NULLOFL=RC0 writes an empty output", "copy",
     ["OPTION NULLOFL=RC0", "OUTFIL FNAMES=NONE,INCLUDE=(1,1,CH,EQ,C'#')", "OUTFIL FNAMES=ALL,SPLITBY=100"],
     ["--output", "NONE={NONE}", "--output", "ALL={ALL}"], [SMALL]),
]


def environment():
    env = dict(os.environ)
    env["SOURCE_DATE_EPOCH"] = EPOCH
    env.pop("TZ", None)
    return env


class DeckJobs(unittest.TestCase):
    def run_job(self, folder, command, controls, options, inputs, extra=()):
        return job_runs.run_job(folder, command, controls, options, inputs, LENGTH, extra, environment())

    def expect(self, command, controls, inputs):
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        job = deck_model.parse_job(controls, LENGTH)
        return deck_model.run(job, inputs, LENGTH, command, {})

    def test_decks_match_the_model(self):
        for name, command, controls, options, inputs in JOBS:
            with self.subTest(job=name), tempfile.TemporaryDirectory() as folder:
                result, named = self.run_job(folder, command, controls, options, inputs)
                expected = self.expect(command, controls, inputs)
                self.assertEqual(expected["status"], 0)
                self.assertEqual(result.returncode, 0, result.stderr)
                job_runs.assert_outputs(self, folder, named, expected)

    def test_date_constants_follow_the_clock_and_tz(self):
        # Without SOURCE_DATE_EPOCH the date is today's; with TZ it is that zone's.
        with tempfile.TemporaryDirectory() as folder:
            path = write_inputs(folder, [INPUT[:LENGTH]])[0]
            env = environment()
            env["SOURCE_DATE_EPOCH"] = "1798979696"  # 12:34:56 UTC
            env["TZ"] = "UTC-10"  # ten hours east: 22:34:56
            shown = subprocess.run([PROGRAM, "copy", "--record-length", "20", "-c", "INREC BUILD=(&TIME)", path],
                                   capture_output=True, env=env)
            self.assertEqual(shown.stdout, b"22:34:56", shown.stderr)
            env.pop("SOURCE_DATE_EPOCH")
            env.pop("TZ")
            import datetime
            before = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d")
            today = subprocess.run([PROGRAM, "copy", "--record-length", "20", "-c", "INREC BUILD=(DATE1)", path],
                                   capture_output=True, env=env)
            after = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d")
            self.assertIn(today.stdout.decode(), (before, after))
            env["SOURCE_DATE_EPOCH"] = "soon"
            bad = subprocess.run([PROGRAM, "copy", "--record-length", "20", "-c", "INREC BUILD=(DATE1)", path],
                                 capture_output=True, env=env)
            self.assertEqual(bad.returncode, 2)
            self.assertIn(b"SOURCE_DATE_EPOCH", bad.stderr)

    def test_refused_decks_name_the_place_and_write_nothing(self):
        cases = [
            # (controls, options, expected in the message, why)
            (["MODS E15=(EXIT1,100)"], [], b"MODS is not supported yet", "a later statement"),
            (["OUTFIL FNAMES=A,PARSE=(%00=(ENDBEFR=C',',FIXLEN=4))"], ["--output", "A=a"],
             b"OUTFIL PARSE is not supported yet", "parsed fields come later"),
            (["OPTION COPY", "SORT FIELDS=(1,2,CH,A)"], [], b"OPTION COPY copies the records", "copy and keys"),
            (["OUTREC BUILD=(5:1,2,3:C'x')"], [], b"column 3 is before the end", "columns go forward"),
            (["OUTREC BUILD=(1,2,C'')"], [], b"at least one byte", "empty character constant"),
            (["INCLUDE COND=(1,2,CH,EQ,X'')"], [], b"at least one byte", "empty hex constant"),
            (["OUTREC BUILD=(3,3,ZD,M27)"], [], b"expected an edit mask M0 to M26", "no such mask"),
            (["OUTREC BUILD=(3,3,ZD,EDIT=(SS))"], [], b"1 to 31 digits", "a pattern without digits"),
            (["OUTREC BUILD=(3,3,ZD,TO=CH)"], [], b"TO= takes a numeric format", "TO= characters"),
            (["OUTREC BUILD=(1,2,CHANGE=(3,C'ABC',C'x'))"], [], b"does not match its field", "CHANGE find length"),
            (["OUTREC BUILD=(1,2,CHANGE=(2,C'AA',C'x'))"], [], b"matches no CHANGE constant",
             "no match and no NOMATCH"),
            (["OUTREC BUILD=(3,3,ZD,TO=ZD,LENGTH=1)"], [], b"does not fit", "a value too long for LENGTH="),
            (["OUTREC BUILD=(SEQNUM,1,ZD)"], [], b"does not fit 1 bytes of ZD", "sequence number overflow"),
            (["OUTREC BUILD=(3,3,ZD,DIV,+0)"], [], b"division by zero", "division by zero"),
            (["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=NONE,XSUM"], [], b"XSUM needs --output SORTXSUM=PATH",
             "XSUM without its output"),
            (["INREC IFTHEN=(WHEN=NONE,BUILD=(1,2)),IFTHEN=(WHEN=INIT,BUILD=(1,2))"], [],
             b"WHEN=NONE is the last clause", "clause order"),
            (["INCLUDE COND=((1,2,CH,EQ,C'AB'),OR,(3,3,ZD,GT,1)"], [], b"column 14: this '(' is not closed",
             "unclosed parenthesis named where it opens"),
            (["SORT FIELDS=(1,2,CH,A),\n\n\n"], [], b"line 1, column 24: expected", "trailing comma, blank lines"),
            (["OUTREC BUILD=(3,3,ZD,M4,LENGTH=2)"], [], b"longer than LENGTH=2", "edited value cut"),
            (["OUTFIL FILES=3"], [], b"the output SORTOF3 needs --output SORTOF3=PATH", "a FILES name unmapped"),
            (["OUTFIL FNAMES=X,SPLIT"], [], b"the output X needs --output X=PATH", "an FNAMES name unmapped"),
            (["OUTFIL ACCEPT=2"], ["--output", "SORTOUT=elsewhere"], b"both say where SORTOUT goes",
             "-o and --output SORTOUT"),
            (["OUTFIL STARTREC=9,ENDREC=3"], [], b"ENDREC=3 is before STARTREC=9", "an empty range"),
            (["OUTFIL SAMPLE=(3,4)"], [], b"m is more than n", "a sample larger than its interval"),
            (["OUTFIL SPLITBY=0"], [], b"expected a count of records from 1", "SPLITBY of nothing"),
            (["OPTION NULLOFL=RC8", "OUTFIL ACCEPT=1"], [], b"expected RC0, RC4 or RC16", "no such NULLOFL"),
            (["OUTFIL FILES=(1,2,3),SPLIT"], ["--output", "SORTOF1=a", "--output", "SORTOF3=c"],
             b"the output SORTOF2 needs --output", "one name of a split unmapped"),
        ]
        for controls, options, message, why in cases:
            with self.subTest(case=why), tempfile.TemporaryDirectory() as folder:
                result, _ = self.run_job(folder, "sort", controls, options, [SMALL])
                self.assertEqual(result.returncode, 2, why)
                self.assertIn(message, result.stderr, why)
                self.assertFalse(os.path.exists(os.path.join(folder, "main")), why)

    def test_empty_outputs_end_as_nullofl_says(self):
        # Two of the split's four outputs get a record; the OUTFIL of 'Z' gets none.
        controls = ["OUTFIL FNAMES=(S1,S2,S3,S4),STARTREC=39,SPLIT", "OUTFIL FNAMES=Z,INCLUDE=(1,1,CH,EQ,C'Z')",
                    "OUTFIL FNAMES=ALL"]
        names = ["S1", "S2", "S3", "S4", "Z", "ALL"]
        options = [arg for name in names for arg in ("--output", "%s={%s}" % (name, name))]
        for nullofl, status in (("RC0", 0), ("RC4", 4), ("RC16", 2)):
            with self.subTest(nullofl=nullofl), tempfile.TemporaryDirectory() as folder:
                deck = ["OPTION NULLOFL=" + nullofl] + controls
                result, named = self.run_job(folder, "copy", deck, options, [SMALL])
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 2:
                    self.assertRaises(deck_model.ModelError, self.expect, "copy", deck, [SMALL])
                    self.assertIn(b"received no record", result.stderr)
                    for path in named.values():
                        self.assertFalse(os.path.exists(path), path)
                    self.assertEqual(sorted(os.listdir(folder)), ["in0"], "no temporary file left")
                    continue
                expected = self.expect("copy", deck, [SMALL])
                self.assertEqual(expected["status"], status)
                if status == 4:
                    self.assertIn(b"S3 S4 Z", result.stderr)
                for label, path in named.items():
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), expected[label], label)
                self.assertEqual(os.path.getsize(named["Z"]), 0)

    def test_symbols_stand_for_their_fields_and_constants(self):
        symbols = ("* the test record\nKEY,1,2,CH\nAMOUNT,*,3,ZD     zoned\nPRICE,*,3,PD\nSKIP,10\n"
                   "LETTER,*,1,CH\nX_LETTER,C'x'\nPOSITION,KEY\nFIRST,*,1,CH\n")
        with_symbols = ["SORT FIELDS=(AMOUNT,D,KEY,A)", "INCLUDE COND=(LETTER,NE,X_LETTER,OR,FIRST,EQ,C'A')",
                        "OUTREC BUILD=(KEY,X,PRICE,M12,X,AMOUNT,TO=PD,LETTER,X'0A')"]
        written_out = ["SORT FIELDS=(3,3,ZD,D,1,2,CH,A)", "INCLUDE COND=(19,1,CH,NE,C'x',OR,1,1,CH,EQ,C'A')",
                       "OUTREC BUILD=(1,2,X,6,3,PD,M12,X,3,3,ZD,TO=PD,19,1,X'0A')"]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "layout.sym")
            with open(path, "w") as f:
                f.write(symbols)
            result, _ = self.run_job(folder, "sort", with_symbols, ["--symnames", path], [SMALL])
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "main"), "rb") as f:
                self.assertEqual(f.read(), self.expect("sort", written_out, [SMALL])["main"])
            os.remove(os.path.join(folder, "main"))
            result, _ = self.run_job(folder, "sort", ["SORT FIELDS=(AMOUNTS,D)"], ["--symnames", path], [SMALL])
            self.assertEqual(result.returncode, 2)
            self.assertIn(b"unknown symbol 'AMOUNTS'", result.stderr)
            self.assertFalse(os.path.exists(os.path.join(folder, "main")))

    def test_a_bad_line_is_quoted_escaped_and_cut(self):
        with tempfile.TemporaryDirectory() as folder:
            control = os.path.join(folder, "deck")
            with open(control, "w") as f:
                f.write("SORT FIELDS=(1,2,CH,A)" + "\x1b]0;title\x07" + "x" * 1000000 + "\n")
            result, _ = self.run_job(folder, "sort", [], ["--control", control], [SMALL])
            self.assertEqual(result.returncode, 2)
            self.assertNotIn(b"\x1b", result.stderr)
            self.assertNotIn(b"\x07", result.stderr)
            self.assertIn(b"\\x1B", result.stderr)
            self.assertLess(len(result.stderr), 2000)
            deep = "INCLUDE COND=" + "(" * 100000
            result, _ = self.run_job(folder, "copy", [deep], [], [SMALL])
            self.assertEqual(result.returncode, 2)
            self.assertLess(len(result.stderr), 2000)


class LargeSorts(unittest.TestCase):
    """Sorts big enough for the final merge to run on several threads, each rebuilding its
    own range of the output with OUTREC."""

    def test_outrec_on_the_merge_threads_matches_the_model(self):
        data = make_records(70000, 12)
        controls = ["SORT FIELDS=(1,2,CH,A,9,2,BI,D)",
                    "OUTREC IFTHEN=(WHEN=INIT,OVERLAY=(21:SEQNUM,6,ZD)),"
                    "IFTHEN=(WHEN=(19,1,CH,EQ,C'x'),OVERLAY=(27:6,3,PD,M12,LENGTH=10)),"
                    "IFTHEN=(WHEN=NONE,OVERLAY=(27:C'-'))"]
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        expected = deck_model.run(deck_model.parse_job(controls, LENGTH), [data], LENGTH, "sort", {})["main"]
        for extra in (["--threads", "1"], ["--threads", "4"], ["--threads", "4", "--memory", "1M"]):
            with self.subTest(options=extra), tempfile.TemporaryDirectory() as folder:
                result, _ = DeckJobs.run_job(self, folder, "sort", controls, [], [data], extra)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(folder, "main"), "rb") as f:
                    self.assertEqual(f.read(), expected)

    def test_a_bad_value_on_a_merge_thread_names_its_record_and_writes_nothing(self):
        data = make_records(70000, 13)
        bad = bytearray(data)
        bad[50000 * LENGTH + 5] = 0xAA  # a packed digit above 9
        with tempfile.TemporaryDirectory() as folder:
            result, _ = DeckJobs.run_job(self, folder, "sort", ["SORT FIELDS=(1,2,CH,A)",
                                                                "OUTREC BUILD=(1,2,6,3,PD,M12)"],
                                         [], [bytes(bad)], ["--threads", "4"])
            self.assertEqual(result.returncode, 2)
            self.assertRegex(result.stderr, rb"record \d+ after the sort: OUTREC: the PD field at 6,3")
            self.assertFalse(os.path.exists(os.path.join(folder, "main")))


# ---- randomized differential run ---------------------------------------------------------

def random_item(rng, overlay):
    choice = rng.randrange(9)
    if choice == 0:
        return "%d,%d" % (rng.randint(1, 19), rng.randint(1, 2))
    if choice == 1:
        return rng.choice(["C'ab'", "X'41'", "2X", "Z", "3C'-'"])
    if choice == 2:
        return "%s,%s" % (rng.choice(["3,3,ZD", "6,3,PD", "9,2,BI", "11,2,FI"]),
                          rng.choice(["M%d" % rng.randrange(27), "TO=PD", "TO=ZD,LENGTH=8", "TO=FS,LENGTH=9",
                                      "EDIT=(IIIT.T)", "EDIT=(STTTTTT),SIGNS=(+,-)"]))
    if choice == 3:
        return "SEQNUM,%d,%s" % (rng.randint(5, 8), rng.choice(["ZD", "PD", "FS", "BI"]))
    if choice == 4:
        return "1,2,TRAN=%s" % rng.choice(["LTOU", "UTOL"])
    if choice == 5:
        return "6,3,PD,ADD,+%d,M12,LENGTH=12" % rng.randint(0, 999)
    if choice == 6:
        return "1,1,CHANGE=(2,C'A',C'a1',C'B',19,1),NOMATCH=(C'--')"
    if choice == 7:
        return rng.choice(["DATE1", "DATE3(-)", "&TIME"])
    return "%d:%s" % (rng.randint(1, 30) if overlay else rng.randint(40, 45), rng.choice(["C'#'", "19,1"]))


def random_items(rng, overlay):
    items = [random_item(rng, overlay) for _ in range(rng.randint(1, 4))]
    if not overlay:
        # columns only forward in a BUILD: keep a column item last
        items.sort(key=lambda item: ":" in item.split(",")[0])
    return "(" + ",".join(items) + ")"


def random_reformat(rng, items=random_items, conditions=("1,1,CH,EQ,C'A'", "3,3,ZD,GT,0", "19,1,CH,NE,C'y'"),
                    finds="ABC", mark="!"):
    """A random reformat: BUILD, OVERLAY, FINDREP or IFTHEN clauses, of `items(rng, overlay)`,
    with clauses chosen by `conditions`."""
    kind = rng.randrange(4)
    if kind == 0:
        return "BUILD=" + items(rng, False)
    if kind == 1:
        return "OVERLAY=" + items(rng, True)
    if kind == 2:
        return "FINDREP=(IN=C'%s',OUT=C'%s')" % (rng.choice(finds), rng.choice(["", "z", "zz"]))
    clauses = []
    if rng.random() < 0.5:
        clauses.append("IFTHEN=(WHEN=INIT,OVERLAY=(%d:SEQNUM,3,ZD))" % rng.randint(1, 25))
    for _ in range(rng.randint(1, 2)):
        clauses.append("IFTHEN=(WHEN=(%s),%s%s)" % (
            rng.choice(conditions),
            rng.choice(["BUILD=", "OVERLAY="]) + items(rng, True if rng.random() < 0.5 else False),
            rng.choice(["", ",HIT=NEXT"])))
    if rng.random() < 0.5:
        clauses.append("IFTHEN=(WHEN=NONE,OVERLAY=(2:C'%s'))" % mark)
    return ",".join(clauses)


def random_job(rng):
    command = rng.choice(["sort", "copy", "merge"])
    controls = []
    if command == "sort":
        controls.append("SORT FIELDS=(1,2,CH,%s)" % rng.choice("AD"))
    elif command == "merge":
        controls.append("MERGE FIELDS=(1,2,CH,A)")
    if rng.random() < 0.4:
        controls.append("INCLUDE COND=(%s)" % rng.choice([
            "19,1,CH,NE,C'%s'" % rng.choice("xyz"), "1,20,SS,EQ,C'%s'" % rng.choice("ABC"),
            "1,2,CH,EQ,(C'AB',C'CA')", "19,1,ZD,EQ,NUM", "9,2,BI,BM,X'0101'",
            "19,1,BI,EQ,B'011110..',|,1,1,CH,EQ,C'B'"]))
    if rng.random() < 0.4 and command != "merge":
        controls.append("INREC " + random_reformat(rng))
    if rng.random() < 0.7:
        controls.append("OUTREC " + random_reformat(rng))
    if rng.random() < 0.3:
        # An OUTFIL without a name writes -o: a range, a sample, a condition, ACCEPT.
        start = rng.randint(1, 60)
        operands = rng.sample([
            "STARTREC=%d" % start, "ENDREC=%d" % rng.randint(start, 200),
            "SAMPLE=(%d,%d)" % (lambda n: (n, rng.randint(1, n)))(rng.randint(1, 7)),
            "ACCEPT=%s" % rng.choice(["ALL", str(rng.randint(1, 80))]),
            "INCLUDE=(19,1,CH,NE,C'%s')" % rng.choice("xyz")], rng.randint(1, 4))
        controls.append("OUTFIL " + ",".join(operands))
    return command, controls


class DifferentialRun(unittest.TestCase):
    """Random jobs through every stage, with small memory and 1-4 threads, against the model."""

    JOBS = int(os.environ.get("FIXREC_DIFFERENTIAL_JOBS", "2000"))

    def test_random_jobs_agree_with_the_model(self):
        rng = random.Random(33)
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        data = make_records(200, 9)
        halves = [sorted_by_key(data[:100 * LENGTH]), sorted_by_key(data[100 * LENGTH:])]
        agreed = refused = 0
        with tempfile.TemporaryDirectory() as folder:
            for n in range(self.JOBS):
                command, controls = random_job(rng)
                inputs = halves if command == "merge" else [data]
                extra = []
                if command != "copy":
                    extra += ["--memory", rng.choice(["4K", "16K", "1M"])]
                if command == "sort":
                    extra += ["--threads", str(rng.randint(1, 4))]
                try:
                    expected = deck_model.run(deck_model.parse_job(controls, LENGTH), inputs, LENGTH, command, {})
                except (deck_model.ModelError, ZeroDivisionError):
                    expected = None
                for leftover in ("main",):
                    if os.path.exists(os.path.join(folder, leftover)):
                        os.remove(os.path.join(folder, leftover))
                result, _ = self.run_job(folder, command, controls, extra, inputs)
                context = "job %d: %s %s\n%s" % (n, command, controls, result.stderr.decode(errors="replace"))
                if expected is None:
                    self.assertEqual(result.returncode, 2, context)
                    refused += 1
                    continue
                self.assertEqual(result.returncode, 0, context)
                with open(os.path.join(folder, "main"), "rb") as f:
                    self.assertEqual(f.read(), expected["main"], context)
                agreed += 1
        self.assertGreater(agreed, self.JOBS // 2)

    run_job = DeckJobs.run_job


if __name__ == "__main__":
    unittest.main()
