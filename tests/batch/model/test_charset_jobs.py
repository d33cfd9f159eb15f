"""EBCDIC records made with each code page's table, through every statement that reads or
writes text, against the model; and zoned sums in both sign conventions. FIXREC_PROGRAM
names the program."""

import os
import random
import subprocess
import tempfile
import unittest

import job_model
from charset_model import CODECS, Charset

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
            (["--charset", "1047"], ["SORT FIELDS=(9,6,CSF,A)"], b"CSF/FS key on EBCDIC code page 1047"),
            (["--charset", "ebcdic", "--key", "8,6,decimal"], [], b"decimal key on EBCDIC code page 037"),
            (["--charset", "037"], ["INREC BUILD=(1,2,TRAN=XTOY)"], b"expected ETOA or ATOE"),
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


if __name__ == "__main__":
    unittest.main()
