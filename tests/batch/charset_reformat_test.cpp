// Reformats of EBCDIC records: every writer of text (columns, OVERLAY growth, IFTHEN
// padding, edit masks, TO=FS and TO=ZD, SEQNUM, CHANGE, FINDREP, TRAN) writes in the
// records' code page, and numeric text is read in it. The expected bytes are spelled
// with this file's own table of code page 037, not the program's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "batch/charset_statements.h"
#include "batch/job_statements.h"
#include "batch/record_build.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {
namespace {

// ASCII text in code page 037, for the characters these tests write: letters, digits,
// blank and the marks of the edit masks.
std::string Cp037(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    // Remains -1 for a character outside the table below, which the check after the lookups
    // reports.
    int byte = -1;
    if (c >= 'A' && c <= 'I') byte = 0xC1 + (c - 'A');
    if (c >= 'J' && c <= 'R') byte = 0xD1 + (c - 'J');
    if (c >= 'S' && c <= 'Z') byte = 0xE2 + (c - 'S');
    if (c >= 'a' && c <= 'i') byte = 0x81 + (c - 'a');
    if (c >= 'j' && c <= 'r') byte = 0x91 + (c - 'j');
    if (c >= 's' && c <= 'z') byte = 0xA2 + (c - 's');
    if (c >= '0' && c <= '9') byte = 0xF0 + (c - '0');
    // The position of a mark here is the index of its byte in codes, so the two lists must keep
    // the same order and length.
    const std::string_view marks = " .(+-/,:')";
    const int codes[] = {0x40, 0x4B, 0x4D, 0x4E, 0x60, 0x61, 0x6B, 0x7A, 0x7D, 0x5D};
    if (const size_t at = marks.find(c); at != std::string_view::npos) byte = codes[at];
    // The check does not end the function: an unknown character still adds a byte, 0xFF, and the
    // test is marked as failed.
    EXPECT_NE(byte, -1) << "no code page 037 byte in this test for '" << c << "'";
    out += static_cast<char>(byte);
  }
  return out;
}

const TextEncoding& Page037() {
  const TextEncoding* page = TextEncoding::Named("037");
  EXPECT_NE(page, nullptr);
  // The expectation above lets the function go on, so a missing page must still yield a reference
  // to something; ASCII serves, and the test has failed already.
  return page != nullptr ? *page : TextEncoding::Ascii();
}

// The OUTREC of `statement`, put in code page 037 as a job is, applied to each record.
std::vector<std::string> Rebuilt(const std::string& statement,
                                 const std::vector<std::string>& records) {
  const std::vector<ControlSource> sources{{"control", statement}};
  const JobStatements job = InCharset(ParseStatements(sources), Page037());
  // The build is made for the length of the first record, so a case needs at least one record and
  // the same length for the rest. The page is given here as well as to InCharset.
  const RecordBuild build(*job.outrec, records[0].size(), "the record", Page037());
  std::vector<std::string> out;
  // One build serves the records in turn, which lets SEQNUM count on from record to record: 001,
  // 002, 003.
  for (const std::string& record : records) {
    std::string built(build.outputLength(), '?');
    build.Apply(reinterpret_cast<const uint8_t*>(record.data()),
                reinterpret_cast<uint8_t*>(built.data()));
    out.push_back(built);
  }
  return out;
}

struct EbcdicCase {
  const char* statement;
  std::vector<std::string> records;  // EBCDIC
  // One result for each entry of records, in the same order.
  std::vector<std::string> built;    // EBCDIC
  const char* why;
};

// A zoned field of EBCDIC digits whose last byte has the sign zone `zone` (0xF0, 0xC0 or
// 0xD0).
std::string Zoned(std::string_view digits, int zone) {
  std::string out = Cp037(digits);
  // Keeps the digit in the low four bits and replaces the zone: the 2 of 012 is 0xF2, and with
  // zone 0xD0 it becomes 0xD2, which makes the field -12. The digits must not be empty.
  out.back() = static_cast<char>(zone | (out.back() & 0x0F));
  return out;
}

TEST(CharsetReformatTest, WritersOfTextWriteInTheRecordsCodePage) {
  // Positions the cases refer to: 1-2 hold AB, 3-5 the zoned number -12 (F0 F1 D2), 6-9 two blanks
  // and 17, 10 the M and 11 the x.
  const std::string record = Cp037("AB") + Zoned("012", 0xD0) + Cp037("  17Mx");  // 11 bytes
  // Some results traced: ADD takes 17 from positions 6-9 and writes 20 as F0 F2 F0; FINDREP drops
  // the one B, so the ten bytes left get one blank to reach 11 again; the two IFTHEN builds give 2
  // and 4 bytes, filled up with 9 and 7 blanks.
  const EbcdicCase cases[] = {
      {"OUTREC BUILD=(1,2,5:1,1)", {record}, {Cp037("AB  A")}, "a column fills with 0x40"},
      {"OUTREC OVERLAY=(13:C'Z')",
       {record},
       {record + Cp037(" Z")},
       "a record OVERLAY lengthens is filled with 0x40, its constant in the page"},
      {"OUTREC BUILD=(3,3,ZD,M12)", {record}, {Cp037(" -12")}, "an edited value with its sign"},
      {"OUTREC BUILD=(3,3,ZD,M4)", {record}, {Cp037("-0.12")}, "separators of a mask"},
      {"OUTREC BUILD=(3,3,ZD,M5,LENGTH=8)",
       {record},
       {Cp037("  (0.12)")},
       "LENGTH= fills with blanks of the page; parentheses of a mask"},
      {"OUTREC BUILD=(3,3,ZD,EDIT=(IIT.TS),SIGNS=(,,+,-))",
       {record},
       {Cp037("  1.2-")},
       "an EDIT= pattern's literal and SIGNS="},
      {"OUTREC BUILD=(3,3,ZD,TO=FS,LENGTH=5)", {record}, {Cp037("  -12")}, "FS text"},
      {"OUTREC BUILD=(3,3,ZD,TO=ZD,LENGTH=4)",
       {record},
       {Zoned("0012", 0xD0)},
       "a negative zoned number: F digits, a D zone"},
      {"OUTREC BUILD=(6,4,FS,ADD,+3,TO=ZD,LENGTH=3)",
       {record},
       {Zoned("020", 0xF0)},
       "FS text read in the page for arithmetic; a positive zoned number ends in F"},
      {"OUTREC BUILD=(6,4,CSF,M11)", {record}, {Cp037("0017")}, "CSF read in the page"},
      {"OUTREC BUILD=(SEQNUM,3,ZD,SEQNUM,4,FS,START=-1)",
       {record, record, record},
       {Zoned("001", 0xF0) + Cp037("  -1"), Zoned("002", 0xF0) + Cp037("   0"),
        Zoned("003", 0xF0) + Cp037("   1")},
       "sequence numbers in the page"},
      {"OUTREC BUILD=(1,2,TRAN=UTOL,10,2,TRAN=LTOU)",
       {record},
       {Cp037("abMX")},
       "the page's letters change case"},
      {"OUTREC BUILD=(1,1,CHANGE=(3,C'A',C'xy',C'B',C'z'),NOMATCH=(C'?'))",
       {record},
       {Cp037("xy ")},
       "CHANGE finds and sets text of the page, padded with 0x40"},
      {"OUTREC FINDREP=(IN=C'B',OUT=C'')",
       {record},
       {Cp037("A") + record.substr(2) + Cp037(" ")},
       "FINDREP finds text of the page and pads with 0x40"},
      {"OUTREC IFTHEN=(WHEN=(1,1,CH,EQ,C'A'),BUILD=(1,2)),IFTHEN=(WHEN=NONE,BUILD=(1,4))",
       {record, Cp037("CD") + record.substr(2)},
       {Cp037("AB         "), Cp037("CD") + record.substr(2, 2) + Cp037("       ")},
       "a clause's condition compares text of the page; records shorter than the stage (the "
       "input's 11 bytes) are padded with 0x40"},
  };
  for (const EbcdicCase& c : cases) {
    EXPECT_EQ(Rebuilt(c.statement, c.records), c.built) << c.why << ": " << c.statement;
  }
}

TEST(CharsetReformatTest, NumericTestsReadTheRecordsCodePage) {
  const std::vector<ControlSource> sources{
      {"control",
       "OUTREC IFTHEN=(WHEN=(1,4,FS,EQ,NUM),BUILD=(C'Y')),IFTHEN=(WHEN=NONE,"
       "BUILD=(C'N'))"}};
  // The constants of both BUILDs are converted too, so the answer comes out as 0xE8 for Y or 0xD5
  // for N.
  const JobStatements job = InCharset(ParseStatements(sources), Page037());
  const RecordBuild build(*job.outrec, 4, "the record", Page037());
  const struct {
    std::string field;
    bool number;
  } cases[] = {{Cp037("  -7"), true}, {Cp037(" 1.5"), true}, {"  -7", false}, {Cp037("1x"), false}};
  // The third field is the same text as the first but in ASCII bytes: its blanks are 0x20 and its
  // digit 0x37, which are no blank and no digit in code page 037, so NUM must be false.
  for (const auto& c : cases) {
    std::string field = c.field;
    // Brings the two-byte field 1x to the four bytes the condition reads, with EBCDIC blanks; the
    // other fields have four bytes already.
    field.resize(4, '\x40');
    std::string built(1, '?');
    build.Apply(reinterpret_cast<const uint8_t*>(field.data()),
                reinterpret_cast<uint8_t*>(built.data()));
    EXPECT_EQ(built, Cp037(c.number ? "Y" : "N")) << "NUM on EBCDIC text, field of " << c.number;
  }
}

}  // namespace
}  // namespace fixrec::batch
