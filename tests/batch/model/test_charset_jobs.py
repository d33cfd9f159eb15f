"""EBCDIC records made with each code page's table, through every statement that reads or
writes text, against the model; and zoned sums in both sign conventions. FIXREC_PROGRAM
names the program."""

import os
import random
import subprocess
import tempfile
import unittest

import deck_model
import job_model
from charset_model import CODECS, Charset
from test_deck_jobs import random_reformat

PROGRAM = os.environ.get("FIXREC_PROGRAM", "fixrec")
LENGTH = 20
PAGES = [37, 273, 277, 278, 280, 284, 285, 290, 297, 500, 871, 875, 1027, 1047] + \
    list(range(1140, 1150))

# National characters the tests write where a page's codec knows them; every other page
# gets the invariant upper-case letters only.
NATIONAL = {37: "¢¬|", 273: "ÄÖÜ", 500: "[]!", 875: "ΑΒΩ", 1140: "€¢¬"}

# The record, positions from 1:
#   1-2 key text, 3-5 ZD (EBCDIC: F digits, the last byte F, C or D), 6-8 PD,
#   9-14 CSF text in the page, 15-18 a name, 19 a letter, 20 binary zero


def letters_of(page):
    return "ABC" + NATIONAL.get(page, "")


def make_records(page, count, seed):
    charset = Charset(page)
    rng = random.Random(seed)
    alphabet = letters_of(page)
    out = b""
    for _ in range(count):
        key = charset.text(rng.choice(alphabet) + rng.choice(alphabet))
        value = rng.randint(-60, 60)
        zd = bytearray(0xF0 | int(d) for d in str(abs(value)).rjust(3, "0"))
        zd[-1] = (0xD0 if value < 0 else rng.choice([0xC0, 0xF0])) | (zd[-1] & 15)
        pd = job_model.encode("PD", 3, rng.randint(-9999, 9999))
        csf = charset.text(rng.choice([str(rng.randint(-99, 99)), "%d.%d" % (rng.randint(-9, 9), rng.randint(0, 9)),
                                       "", "7-"]).rjust(6))
        name = charset.text("".join(rng.choice(alphabet) for _ in range(rng.randint(1, 4))).ljust(4))
        letter = charset.text(rng.choice("XYZ"))
        out += key + bytes(zd) + pd + csf + name + letter + b"\0"
    return out


def jobs_of(page):
    a = letters_of(page)
    national = NATIONAL.get(page, "Q")
    jobs = [
        ("include on a text constant", "sort", ["SORT FIELDS=(1,2,CH,A)", "INCLUDE COND=(1,2,CH,EQ,C'%s')" % (a[0] + a[-1])]),
        ("a short constant padded with the page's blank", "copy", ["INCLUDE COND=(15,4,CH,LE,C'%s')" % a[1]]),
        ("a character field against a longer one", "copy", ["INCLUDE COND=(19,1,CH,LT,15,4,CH)"]),
        ("numeric text read in the page", "copy", ["INCLUDE COND=(9,6,CSF,LT,-5,OR,9,6,CSF,GT,50)"]),
        ("numeric text keys in the page", "sort", ["SORT FIELDS=(9,6,FS,D,1,2,CH,A)"]),
        ("numeric text against a field", "copy", ["INCLUDE COND=(9,6,CSF,GT,3,3,ZD)"]),
        ("constants and blanks of a reformat", "sort",
         ["SORT FIELDS=(1,2,CH,D)", "OUTREC BUILD=(1,2,C'=%s',X,2X,C'IT''S',3,3,X'C1',Z)" % national]),
        ("zoned sums keep the fields' encoding", "sort", ["SORT FIELDS=(1,2,CH,A)", "SUM FIELDS=(3,3,ZD)"]),
        ("OUTFIL selection and BUILD", "sort",
         ["SORT FIELDS=(1,2,CH,A)", "OUTFIL FNAMES=OUT,INCLUDE=(19,1,CH,EQ,C'Y'),BUILD=(15,4,C'.',1,2)"]),
    ]
    if page in CODECS:  # the model knows every byte of these pages
        jobs.append(("ETOA and ATOE", "copy", ["INREC BUILD=(1,2,TRAN=ETOA,15,4,TRAN=ATOE,15,4,TRAN=ETOA)"]))
    else:
        jobs.append(("ETOA of invariant text", "copy", ["INREC BUILD=(19,1,TRAN=ETOA,1,2)"]))
    return jobs


def run_fixrec(folder, page, command, controls, data):
    path = os.path.join(folder, "in")
    with open(path, "wb") as f:
        f.write(data)
    args = [PROGRAM, command, "--record-length", str(LENGTH), "--charset", "%03d" % page,
            "-o", os.path.join(folder, "main")]
    if any("FNAMES=OUT" in c for c in controls):
        args += ["--output", "OUT=" + os.path.join(folder, "out")]
    for text in controls:
        args += ["-c", text]
    result = subprocess.run(args + [path], capture_output=True)
    outputs = {}
    for name, file in (("main", "main"), ("OUT", "out")):
        if os.path.exists(os.path.join(folder, file)):
            with open(os.path.join(folder, file), "rb") as f:
                outputs[name] = f.read()
    return result, outputs


class EbcdicJobs(unittest.TestCase):
    def test_every_code_page_against_the_model(self):
        for page in PAGES:
            data = make_records(page, 200, page)
            for name, command, controls in jobs_of(page):
                with self.subTest(page=page, job=name), tempfile.TemporaryDirectory() as folder:
                    result, outputs = run_fixrec(folder, page, command, controls, data)
                    job = job_model.parse_job(controls, Charset(page))
                    expected, overflows = job_model.run(job, [data], LENGTH, command, {})
                    self.assertEqual(result.returncode, 1 if overflows else 0, result.stderr)
                    for output, content in outputs.items():
                        self.assertEqual(content, expected[output], output)

    def test_decimal_keys_of_the_command_line_read_the_charset(self):
        # --key ...,decimal is numeric text in the records' character set; the key model's
        # decimal-ebcdic names it whatever the charset.
        data = make_records(1047, 300, 7)
        expected = b"".join(sorted((data[i:i + LENGTH] for i in range(0, len(data), LENGTH)),
                                   key=lambda r: job_model.value_of("CSF", r[8:14], Charset(1047))))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in")
            with open(path, "wb") as f:
                f.write(data)
            for options in (["--charset", "1047", "--key", "8,6,decimal"], ["--key", "8,6,decimal-ebcdic"]):
                result = subprocess.run([PROGRAM, "sort", "--record-length", str(LENGTH)] + options + [path],
                                        capture_output=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, expected, options)

    def test_ascii_constants_find_nothing_in_ebcdic_records(self):
        # The fault the charset fixes: without it, C'AB' is ASCII and misses every record.
        data = Charset(37).text("AB") + bytes(LENGTH - 2)
        with tempfile.TemporaryDirectory() as folder:
            for charset, kept in (("ascii", b""), ("ebcdic", data)):
                path = os.path.join(folder, "in")
                with open(path, "wb") as f:
                    f.write(data)
                result = subprocess.run([PROGRAM, "copy", "--record-length", str(LENGTH), "--charset", charset,
                                         "-c", "INCLUDE COND=(1,2,CH,EQ,C'AB')", path], capture_output=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, kept, charset)


class BadCharsetJobs(unittest.TestCase):
    def test_messages_and_nothing_written(self):
        cases = [
            (["--charset", "utf-8"], ["SORT FIELDS=COPY"], b"charset 'utf-8' is not ascii, ebcdic"),
            (["--charset", "037"], ["INCLUDE COND=(1,2,CH,EQ,C'\u20ac')"], b"U+20AC"),
            (["--charset", "875"], ["OUTREC BUILD=(C'\u00c4')"], b"EBCDIC code page 875 does not hold"),
            (["--charset", "1047"], ["SUM FIELDS=(9,6,CSF)"], b"not CSF"),
            (["--charset", "037"], ["INREC BUILD=(1,2,TRAN=XTOY)"], b"expected LTOU, UTOL, ETOA, ATOE or ALTSEQ"),
        ]
        for options, controls, message in cases:
            with self.subTest(options=options, controls=controls), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "in")
                with open(path, "wb") as f:
                    f.write(make_records(37, 5, 1))
                out = os.path.join(folder, "out")
                args = [PROGRAM, "sort", "--record-length", str(LENGTH), "-o", out] + options
                for text in controls:
                    args += ["-c", text]
                result = subprocess.run(args + [path], capture_output=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))


# ---- the reformatting vocabulary on EBCDIC text ------------------------------------------
#
# Records of text alone read the same in ASCII and in a code page, and a job that writes
# only text writes the same characters in either: so the program's output on the records in
# a page must be the deck model's output on the ASCII records, written in that page. The
# keys are capitals, which keep their order in every page (so sorts take no INREC, which
# could put digits there). The record, positions from 1:
#   1-2 key capitals, 3-5 ZD digits (no sign), 6-11 FS text, 12-18 letters and blanks,
#   19 a small letter, 20 '.'

TEXT_PAGES = [37, 273, 285, 500, 1047, 1140]  # pages with small letters
EPOCH = "1798979696"  # 2027-01-03 12:34:56 UTC: date constants fixed by SOURCE_DATE_EPOCH


def make_text_records(count, seed):
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        fs = rng.choice([str(rng.randint(-999, 9999)), "", "-7", "0"]).rjust(6)
        out.append(rng.choice("ABC") + rng.choice("ABC") + str(rng.randint(0, 999)).rjust(3, "0") + fs +
                   "".join(rng.choice("abcXYZ ") for _ in range(7)) + rng.choice("xyz") + ".")
    return out


def random_text_item(rng, overlay):
    choice = rng.randrange(10)
    if choice == 0:
        return "%d,%d" % (rng.randint(1, 19), rng.randint(1, 3))
    if choice == 1:
        return rng.choice(["C'ab'", "2X", "3C'-'", "C'N/A'"])
    if choice == 2:
        return "3,3,ZD,%s" % rng.choice(["M%d" % rng.randrange(27), "TO=ZD,LENGTH=5", "TO=FS,LENGTH=6",
                                          "EDIT=(IIT.T)", "M12,LENGTH=8"])
    if choice == 3:
        return "6,6,FS,%s" % rng.choice(["M%d" % rng.randrange(27), "TO=FS,LENGTH=8",
                                          "EDIT=(STTTTTT),SIGNS=(+,-)", "EDIT=(I,IIT.TS)"])
    if choice == 4:
        return rng.choice(["SEQNUM,5,ZD", "SEQNUM,6,FS,START=-3", "SEQNUM,4,ZD,START=10,INCR=5"])
    if choice == 5:
        return "12,%d,TRAN=%s" % (rng.randint(1, 7), rng.choice(["LTOU", "UTOL"]))
    if choice == 6:
        return "1,1,CHANGE=(3,C'A',C'a1',C'B',19,1),NOMATCH=(C'--')"
    if choice == 7:
        return rng.choice(["DATE1", "DATE3(-)", "&TIME", "&DATE"])
    if choice == 8:
        return "3,3,ZD,ADD,6,6,FS,M12,LENGTH=14"
    return "%d:%s" % (rng.randint(1, 30) if overlay else rng.randint(40, 45), rng.choice(["C'*'", "19,1"]))


def random_text_items(rng, overlay):
    items = [random_text_item(rng, overlay) for _ in range(rng.randint(1, 4))]
    if not overlay:
        items.sort(key=lambda item: ":" in item.split(",")[0])  # columns only forward in a BUILD
    return "(" + ",".join(items) + ")"


TEXT_CONDITIONS = ["1,1,CH,EQ,C'A'", "3,3,ZD,GT,500", "6,6,FS,LT,0", "6,6,FS,EQ,NUM",
                   "12,7,SS,EQ,C'X'", "1,2,CH,EQ,(C'AB',C'CA')", "19,1,CH,NE,C'y'"]


def random_text_reformat(rng):
    return random_reformat(rng, random_text_items, TEXT_CONDITIONS, ["a", "X", "B"], "*")


def random_text_job(rng):
    command = rng.choice(["sort", "copy"])
    controls = ["SORT FIELDS=(1,2,CH,%s)" % rng.choice("AD")] if command == "sort" else []
    if rng.random() < 0.4:
        controls.append("INCLUDE COND=(%s)" % rng.choice(TEXT_CONDITIONS))
    if rng.random() < 0.4 and command == "copy":  # an INREC may put digits where the key is
        controls.append("INREC " + random_text_reformat(rng))
    if rng.random() < 0.8 or len(controls) < 2:
        controls.append("OUTREC " + random_text_reformat(rng))
    return command, controls


class EbcdicDecks(unittest.TestCase):
    """Random decks of the reformatting vocabulary on EBCDIC text, against the deck model."""

    JOBS = int(os.environ.get("FIXREC_DIFFERENTIAL_JOBS", "2000")) // 5

    def run_program(self, folder, page, command, controls, data):
        path = os.path.join(folder, "in")
        with open(path, "wb") as f:
            f.write(data)
        out = os.path.join(folder, "main")
        if os.path.exists(out):
            os.remove(out)
        args = [PROGRAM, command, "--record-length", str(LENGTH), "--charset", "%03d" % page, "-o", out]
        for text in controls:
            args += ["-c", text]
        env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
        env.pop("TZ", None)
        result = subprocess.run(args + [path], capture_output=True, env=env)
        content = None
        if os.path.exists(out):
            with open(out, "rb") as f:
                content = f.read()
        return result, content

    def test_random_decks_write_the_models_text_in_the_page(self):
        rng = random.Random(3433)
        os.environ["SOURCE_DATE_EPOCH"] = EPOCH
        text = make_text_records(60, 34)
        ascii_data = "".join(text).encode("ascii")
        agreed = 0
        with tempfile.TemporaryDirectory() as folder:
            for n in range(self.JOBS):
                page = TEXT_PAGES[n % len(TEXT_PAGES)]
                command, controls = random_text_job(rng)
                try:
                    job = deck_model.parse_job(controls, LENGTH)
                    expected = deck_model.run(job, [ascii_data], LENGTH, command, {})["main"]
                except (deck_model.ModelError, ZeroDivisionError):
                    expected = None
                charset = Charset(page)
                result, content = self.run_program(folder, page, command, controls,
                                                   charset.text("".join(text)))
                context = "job %d, page %d: %s %s\n%s" % (n, page, command, controls,
                                                          result.stderr.decode(errors="replace"))
                if expected is None:
                    self.assertEqual(result.returncode, 2, context)
                    continue
                self.assertEqual(result.returncode, 0, context)
                self.assertEqual(content, charset.text(expected.decode("ascii")), context)
                agreed += 1
        self.assertGreater(agreed, self.JOBS // 2)


if __name__ == "__main__":
    unittest.main()
