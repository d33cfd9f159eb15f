// The reformatting vocabulary: edit masks and conversions as the dialect's table gives
// them, and whole reformats (columns, OVERLAY, IFTHEN, SEQNUM, FINDREP, CHANGE) applied to
// small records, ASCII and EBCDIC; the refusals name the place.
#include "batch/record_build.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "batch/charset_statements.h"
#include "batch/job_statements.h"
#include "batch/record_condition.h"
#include "batch/reformat/numeric_edit.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {
namespace {

// One value shown through one mask. The mask's width depends on digits, the count the field can
// hold, and not on the size of this value.
struct MaskCase {
  const char* mask;
  size_t digits;
  long long value;
  const char* shown;
  const char* why;
};

// Values are plain integers, and a mask with decimals only places its point: 123450 through M2
// reads 1,234.50. Leading zeros turn blank up to the first digit that the mask must show, so -20
// still shows 0.20.
TEST(NumericEditTest, PredefinedMasksShowTheDialectsExamples) {
  const MaskCase cases[] = {
      {"M0", 5, 1234, " 1234 ", "leading zeros blank, trailing sign blank when positive"},
      {"M0", 5, -1, "    1-", "trailing minus"},
      {"M1", 5, -123, "00123-", "every digit shown"},
      {"M2", 6, 123450, "1,234.50 ", "thousands and two decimals"},
      {"M2", 6, -20, "    0.20-", "the separator before significance is blank"},
      {"M3", 6, -1234, "   12.34CR", "credit sign"},
      {"M3", 6, 1234, "   12.34  ", "no credit sign when positive"},
      {"M4", 7, -1234567, "-12,345.67", "leading sign floats to the first digit"},
      {"M4", 7, 123456, " +1,234.56", "leading plus"},
      {"M5", 6, -1234, "   (12.34)", "parentheses"},
      {"M6", 8, 123456, "    012-3456", "fixed pattern, a blank literal before significance"},
      {"M7", 8, 123456, "000-12-3456", "fixed pattern, all digits"},
      {"M8", 6, 30553, " 3:05:53", "time"},
      {"M9", 6, 123004, "12/30/04", "date"},
      {"M10", 5, 0, "    0", "the last digit always shows"},
      {"M11", 5, 10, "00010", "zeros kept"},
      {"M12", 7, -12345, "   -12,345", "comma groups, leading minus"},
      {"M13", 7, 1234567, " 1.234.567", "period groups"},
      {"M14", 7, -12345, "   (12 345)", "blank groups in parentheses"},
      {"M15", 7, -12345, "   12 345-", "blank groups, trailing minus"},
      {"M16", 7, -5, "        -5", "blank groups, leading minus"},
      {"M17", 7, 1234567, " 1'234'567", "apostrophe groups"},
      {"M18", 7, -12345, "   -123.45", "comma groups and a decimal point"},
      {"M19", 7, 1234567, " 12.345,67", "period groups and a decimal comma"},
      {"M20", 7, -12345, "   (123,45)", "blank groups, decimal comma, parentheses"},
      {"M21", 7, -12345, "   123,45-", "blank groups, decimal comma, trailing minus"},
      {"M22", 7, 1234567, " 12 345,67", "blank groups, decimal comma"},
      {"M23", 7, 1234567, " 12'345.67", "apostrophes and a decimal point"},
      {"M24", 7, -1234567, "-12'345,67", "apostrophes and a decimal comma"},
      {"M25", 5, -7, "    -7", "no groups, leading minus"},
      {"M26", 5, 123, "+00123", "all digits, leading plus"},
  };
  for (const MaskCase& c : cases) {
    // The mask is built for a digit count first and can then edit many values. An unknown name
    // gives no mask, so this is checked before use.
    const auto mask = PredefinedMask(c.mask, c.digits);
    ASSERT_TRUE(mask) << c.mask;
    // Filled with a character that no mask in the table writes, so a byte that EditValue skips
    // shows up in the comparison.
    std::string shown(mask->length, '?');
    ASSERT_TRUE(EditValue(*mask, c.value, reinterpret_cast<uint8_t*>(shown.data()))) << c.why;
    EXPECT_EQ(shown, c.shown) << c.mask << ": " << c.why;
  }
  // M26 is the last predefined mask.
  EXPECT_FALSE(PredefinedMask("M27", 5));
  // Three digit places cannot hold the four digits of 1234. EditValue reports this by returning
  // false instead of cutting the number.
  const auto narrow = PredefinedMask("M11", 3);
  uint8_t out[8];
  EXPECT_FALSE(EditValue(*narrow, 1234, out)) << "a value wider than its mask is refused";
}

TEST(NumericEditTest, PatternsTakeTheirSigns) {
  // The four signs are leading plus, leading minus, trailing plus and trailing minus. Only the
  // leading pair is set here, which suits a pattern whose S comes first.
  const std::array<std::optional<std::string>, 4> plusMinus{"+", "-", std::nullopt, std::nullopt};
  const auto mask = PatternMask("SI,IIT.TT", plusMinus);
  ASSERT_TRUE(mask);
  std::string shown(mask->length, '?');
  EditValue(*mask, -1234, reinterpret_cast<uint8_t*>(shown.data()));
  EXPECT_EQ(shown, "   -12.34");
  // Uses the buffer of the line before, so this also checks that every byte is written anew: the
  // old minus must turn into a blank.
  EditValue(*mask, 0, reinterpret_cast<uint8_t*>(shown.data()));
  EXPECT_EQ(shown, "    +0.00") << "T digits show zeros; the sign floats before them";
  EXPECT_FALSE(PatternMask("S-S", plusMinus)) << "no digit in the pattern";
  EXPECT_FALSE(PatternMask(std::string(32, 'T'), plusMinus)) << "more digits than a value has";
}

// One value written in one format at a fixed length, or refused if it needs more room or a sign
// the format lacks.
struct ConvertCase {
  FieldFormat to;
  long long value;
  size_t length;
  std::string bytes;  // empty: does not fit
  const char* why;
};

TEST(NumericEditTest, ConversionsWriteEachFormat) {
  // The negative zoned row ends in the letter r because '2' is 0x32 and the minus makes it 0x72.
  // Packed -12 in two bytes is the nibbles 0, 1, 2 and the sign D.
  const ConvertCase cases[] = {
      {FieldFormat::Zoned, -12, 3, "01r", "zoned: ASCII digits, the last 0x70-0x79 when negative"},
      {FieldFormat::Zoned, 12, 3, "012", "zoned positive: plain digits"},
      {FieldFormat::Packed, -12, 2, std::string("\x01\x2D", 2), "packed sign D"},
      {FieldFormat::Packed, 12, 2, std::string("\x01\x2C", 2), "packed sign C"},
      {FieldFormat::DecimalText, -12, 5, "  -12", "FS right-aligned with a leading minus"},
      {FieldFormat::UnsignedBe, 258, 2, std::string("\x01\x02", 2), "BI big-endian"},
      {FieldFormat::SignedBe, -1, 2, std::string("\xFF\xFF", 2), "FI two's complement"},
      {FieldFormat::Zoned, 1234, 3, "", "too many digits"},
      {FieldFormat::UnsignedBe, -1, 2, "", "BI takes no negative value"},
      {FieldFormat::DecimalText, -100, 3, "", "the minus needs its own byte"},
  };
  for (const ConvertCase& c : cases) {
    std::string out(c.length, '?');
    const bool fits =
        WriteConverted(c.to, c.value, reinterpret_cast<uint8_t*>(out.data()), c.length);
    EXPECT_EQ(fits, !c.bytes.empty()) << c.why;
    // A refused value must leave the output untouched, so all the question marks have to be there
    // still.
    EXPECT_EQ(out, fits ? c.bytes : std::string(c.length, '?')) << c.why;
  }
  // Three packed bytes are six nibbles, one of them the sign, which leaves 5 digits.
  EXPECT_EQ(FieldDigits(FieldFormat::Packed, 3), 5u);
  // The largest value of 4 unsigned bytes, 4294967295, has 10 digits.
  EXPECT_EQ(FieldDigits(FieldFormat::UnsignedBe, 4), 10u);
  // Two signed bytes reach -32768, so 5 digits.
  EXPECT_EQ(FieldDigits(FieldFormat::SignedBe, 2), 5u);
}

// Parses "OUTREC ..." and applies it to each record in turn.
// The OUTREC of `statement` applied to each record, the statements put in the records'
// character set as a job's are.
std::vector<std::string> Reformat(const std::string& statement,
                                  const std::vector<std::string>& records,
                                  const TextEncoding& text = TextEncoding::Ascii()) {
  const std::vector<ControlSource> sources{{"control", statement}};
  // The constants of the statement have to be in the records' character set before RecordBuild
  // takes them, or they would be compared with and written into records of another encoding.
  const JobStatements job = InCharset(ParseStatements(sources), text);
  // The first record sets the input length for all of them, so the list must not be empty and its
  // records must be equally long. The one build serves every record in order, because sequence
  // numbers go on from one record to the next.
  const RecordBuild build(*job.outrec, records[0].size(), "the record", text);
  std::vector<std::string> out;
  for (const std::string& record : records) {
    // Sized by the build, since the result may be longer or shorter than the record. The question
    // marks show any byte left unwritten.
    std::string built(build.outputLength(), '?');
    build.Apply(reinterpret_cast<const uint8_t*>(record.data()),
                reinterpret_cast<uint8_t*>(built.data()));
    out.push_back(built);
  }
  return out;
}

// A statement with its records and the result for each, in the same order.
struct ReformatCase {
  const char* statement;
  // All of one length within a case, because Reformat takes the length from the first.
  std::vector<std::string> records;
  std::vector<std::string> built;
  const char* why;
};

// In the SEQNUM row the first counter has no RESTART and runs 01, 02, 03, while the second goes
// 010, 015 and starts again at 010 when byte 1 changes from a to b. In the arithmetic rows, 7 + 5
// * 2 gives 17, and 7 - 20 / 3 gives 7 - 6 = 1.
TEST(RecordBuildTest, ReformatsGiveTheDialectsBytes) {
  // In the first IFTHEN row, record a1 becomes a11 by INIT and a11A by the second clause. HIT=NEXT
  // lets the third clause test it too, and that one builds one1. Record a2 fails the third test
  // and stays a23A: NONE passes it by because the second clause had matched. Record b2 matches
  // neither and gets the dash.
  const ReformatCase cases[] = {
      {"OUTREC BUILD=(1,2,6:3,2)", {"abcdefgh"}, {"ab   cd"}, "a column fills with blanks"},
      {"OUTREC OVERLAY=(3:C'XY',10:1,1)",
       {"abcdefgh"},
       {"abXYefgh a"},
       "overlay keeps the rest and grows the record"},
      {"OUTREC OVERLAY=(5:C'1',C'2',1:2,1)",
       {"abcdefgh"},
       {"bbcd12gh"},
       "items follow each other; overlay reads the record as it was"},
      {"OUTREC OVERLAY=(2,2,5:1,3)",
       {"abcdefgh"},
       {"bccdabch"},
       "items that read where they or others land read the record as it was"},
      {"OUTREC BUILD=(1,1,SEQNUM,2,ZD,SEQNUM,3,ZD,START=10,INCR=5,RESTART=(1,1))",
       {"aX", "aY", "bZ"},
       {"a01010", "a02015", "b03010"},
       "sequence numbers count records; RESTART starts again at a new value"},
      {"OUTREC IFTHEN=(WHEN=INIT,OVERLAY=(3:SEQNUM,1,ZD)),"
       "IFTHEN=(WHEN=(1,1,CH,EQ,C'a'),OVERLAY=(4:C'A'),HIT=NEXT),"
       "IFTHEN=(WHEN=(2,1,CH,EQ,C'1'),BUILD=(C'one',3,1)),IFTHEN=(WHEN=NONE,OVERLAY=(4:C'-'))",
       {"a1", "b1", "a2", "b2"},
       {"one1", "one2", "a23A", "b24-"},
       "INIT for all, HIT=NEXT goes on, NONE for the rest, shorter records padded"},
      {"OUTREC IFTHEN=(WHEN=(1,1,CH,EQ,C'a'),BUILD=(C'long record')),IFOUTLEN=4",
       {"ab", "cd"},
       {"long", "cd  "},
       "IFOUTLEN cuts and pads"},
      {"OUTREC FINDREP=(INOUT=(C'ab',C'x',C'c',C'CC'))",
       {"abcabd"},
       {"xCCxd "},
       "replacements shrink and grow; the record keeps its length"},
      {"OUTREC FINDREP=(IN=C'a',OUT=C'b',STARTPOS=2,DO=1)",
       {"aaaa"},
       {"abaa"},
       "STARTPOS and DO bound the replacements"},
      {"OUTREC BUILD=(1,1,CHANGE=(3,C'a',C'one',C'b',2,1),NOMATCH=(C'?'))",
       {"ax", "by", "cz"},
       {"one", "y  ", "?  "},
       "CHANGE sets a constant or a field, NOMATCH the rest"},
      {"OUTREC BUILD=(1,3,TRAN=LTOU,1,3,TRAN=UTOL)", {"aB1"}, {"AB1ab1"}, "TRAN"},
      {"OUTREC BUILD=(1,2,ZD,M12,SIGNS=(+))",
       {"07", "0q"},
       {" +7", " -1"},
       "SIGNS= replaces a predefined mask's leading plus and keeps its minus"},
      {"OUTREC BUILD=(1,2,ZD,ADD,+5,MUL,+2,EDIT=(TTT))",
       {"07"},
       {"017"},
       "MUL binds tighter than ADD"},
      {"OUTREC BUILD=(1,2,ZD,SUB,+20,DIV,+3,M25)",
       {"07"},
       {"               1"},
       "7 - 20/3: DIV binds tighter and truncates; arithmetic shows 15 digits"},
      {"OUTREC BUILD=(1,2,ZD,SUB,+20,MIN,+5,MOD,+4,TO=FS,LENGTH=4)",
       {"07"},
       {"   6"},
       "7 - ((20 MIN 5) MOD 4): the tight operators left to right"},
  };
  for (const ReformatCase& c : cases) {
    EXPECT_EQ(Reformat(c.statement, c.records), c.built) << c.why;
  }
}

// The message is a part of the expected error. It is empty where a row only asks for some refusal.
struct RefusalCase {
  const char* statement;
  size_t recordLength;
  const char* message;
  const char* why;
};

// A column in a message counts characters of the statement from 1. In the first row the 3 of
// 3:C'x' is the 21st character; the field before it fills output columns 5 and 6, so going back to
// column 3 is refused.
TEST(RecordBuildTest, RefusalsNameThePlace) {
  const RefusalCase cases[] = {
      {"OUTREC BUILD=(5:1,2,3:C'x')", 8, "column 21: column 3 is before the end",
       "columns go forward"},
      {"OUTREC BUILD=(7,3)", 8, "column 15: this field ends at byte 9", "a field past the end"},
      {"OUTREC OVERLAY=(1:9,1)", 8, "this field ends at byte 9", "overlay reads the record too"},
      {"OUTREC IFTHEN=(WHEN=(9,1,CH,EQ,C'a'),OVERLAY=(1:C'x'))", 8, "this field ends at byte 9",
       "a clause's condition is checked"},
      {"OUTREC BUILD=(1,8,FLOAT,M0)", 8, "float field cannot be edited", "floats are not edited"},
      {"OUTREC BUILD=(1,17,PD,TO=ZD)", 20, "", "a packed field of 17 bytes is no value"},
      {"OUTREC BUILD=(1,2,ZD,TO=PD,LENGTH=17)", 8, "at most 16 bytes", "packed output too long"},
  };
  for (const RefusalCase& c : cases) {
    // Stands until an exception replaces it, so a statement that is accepted can be told from one
    // refused with other words.
    std::string message = "(no error)";
    try {
      const std::vector<ControlSource> sources{{"control", c.statement}};
      const JobStatements job = ParseStatements(sources);
      // Built and dropped at once, because the constructor does the checking against the record
      // length. A refusal must come from there or from the parser, before any record is applied.
      RecordBuild(*job.outrec, c.recordLength, "the record");
    } catch (const StatementError& error) {
      message = error.what();
    }
    // Needed beside the next check: an empty expected text is found in every string, so the packed
    // row would pass without any refusal.
    EXPECT_NE(message, "(no error)") << c.why;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.why << ": " << message;
  }
}

TEST(RecordBuildTest, BadValuesAreReportedWithTheField) {
  const std::vector<ControlSource> sources{{"control", "OUTREC BUILD=(1,2,PD,M0)"}};
  const JobStatements job = ParseStatements(sources);
  // Building succeeds, because the statement fits a record of 2 bytes. What is wrong lies in the
  // data, so only Apply can find it.
  const RecordBuild build(*job.outrec, 2, "the record");
  std::string out(build.outputLength(), '?');
  const std::string bad = "\x12\x34";  // sign nibble 4: no packed value
  // A bad value has an exception type of its own, apart from the StatementError that a bad
  // statement raises.
  EXPECT_THROW(build.Apply(reinterpret_cast<const uint8_t*>(bad.data()),
                           reinterpret_cast<uint8_t*>(out.data())),
               BadFieldError);
}

// ASCII text in code page 037, for the characters these tests write: letters, digits,
// blank and the marks of the edit masks.
std::string Cp037(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    // Marks a character that none of the ranges or marks below covers.
    int byte = -1;
    if (c >= 'A' && c <= 'I') byte = 0xC1 + (c - 'A');
    if (c >= 'J' && c <= 'R') byte = 0xD1 + (c - 'J');
    if (c >= 'S' && c <= 'Z') byte = 0xE2 + (c - 'S');
    if (c >= 'a' && c <= 'i') byte = 0x81 + (c - 'a');
    if (c >= 'j' && c <= 'r') byte = 0x91 + (c - 'j');
    if (c >= 's' && c <= 'z') byte = 0xA2 + (c - 's');
    if (c >= '0' && c <= '9') byte = 0xF0 + (c - '0');
    // The marks and the codes below are paired by place, so a new mark needs its code at the same
    // index. The opening parenthesis, at index 2, gives 0x4D.
    const std::string_view marks = " .(+-/,:')";
    const int codes[] = {0x40, 0x4B, 0x4D, 0x4E, 0x60, 0x61, 0x6B, 0x7A, 0x7D, 0x5D};
    if (const size_t at = marks.find(c); at != std::string_view::npos) byte = codes[at];
    // Fails the running test but goes on; the byte added is then 0xFF, so the comparison that
    // follows will most likely fail too.
    EXPECT_NE(byte, -1) << "no code page 037 byte in this test for '" << c << "'";
    out += static_cast<char>(byte);
  }
  return out;
}

const TextEncoding& Page037() {
  const TextEncoding* page = TextEncoding::Named("037");
  // An ASSERT cannot be used in a function that returns a value. The failure is recorded here, and
  // the ASCII page below keeps the reference valid when the name is unknown.
  EXPECT_NE(page, nullptr);
  return page != nullptr ? *page : TextEncoding::Ascii();
}

// The statement is written in ASCII and Reformat converts it; the records and results are already
// EBCDIC bytes.
struct EbcdicCase {
  const char* statement;
  std::vector<std::string> records;  // EBCDIC
  std::vector<std::string> built;    // EBCDIC
  const char* why;
};

// A zoned field of EBCDIC digits whose last byte has the sign zone `zone` (0xF0, 0xC0 or
// 0xD0).
std::string Zoned(std::string_view digits, int zone) {
  // The digits must not be empty, since the last byte is changed below.
  std::string out = Cp037(digits);
  // Keeps the digit in the low half and replaces the zone above it: 012 with 0xD0 ends in 0xD2,
  // which makes the field -12.
  out.back() = static_cast<char>(zone | (out.back() & 0x0F));
  return out;
}

// Every writer of text writes in the records' code page; the expected bytes are spelled
// with this file's own table of code page 037, not the program's.
TEST(RecordBuildTest, WritersOfTextWriteInTheRecordsCodePage) {
  // Bytes 1-2 are AB, 3-5 the zoned number -12, 6-9 the text 17 after two blanks, and 10-11 the
  // letters M and x. The positions in all the statements below refer to this layout.
  const std::string record = Cp037("AB") + Zoned("012", 0xD0) + Cp037("  17Mx");  // 11 bytes
  // In the FS row with ADD, the text 17 plus 3 is written as zoned 020. The OVERLAY row puts Z in
  // column 13 of an 11-byte record, so column 12 is the blank to fill. In the IFTHEN row the
  // clauses build 2 and 4 bytes, which get 9 and 7 blanks to reach 11.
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
    // Applied with the page for both statement and records; the statement is printed because the
    // EBCDIC bytes themselves are hard to read in a failure.
    EXPECT_EQ(Reformat(c.statement, c.records, Page037()), c.built) << c.why << ": " << c.statement;
  }
}

TEST(RecordBuildTest, NumericTestsReadTheRecordsCodePage) {
  const std::vector<ControlSource> sources{
      {"control",
       "OUTREC IFTHEN=(WHEN=(1,4,FS,EQ,NUM),BUILD=(C'Y')),IFTHEN=(WHEN=NONE,"
       "BUILD=(C'N'))"}};
  // Y and N are converted with the rest of the statement, so the answer is written in the page as
  // well.
  const JobStatements job = InCharset(ParseStatements(sources), Page037());
  const RecordBuild build(*job.outrec, 4, "the record", Page037());
  // The third field holds the same characters as the first but in ASCII bytes. It must not count
  // as a number, which shows that the test reads the field in the given page.
  const struct {
    std::string field;
    bool number;
  } cases[] = {{Cp037("  -7"), true}, {Cp037(" 1.5"), true}, {"  -7", false}, {Cp037("1x"), false}};
  for (const auto& c : cases) {
    std::string field = c.field;
    // The build reads 4 bytes, so the two-byte field 1x is filled up with EBCDIC blanks. The
    // others are 4 bytes already and stay as they are.
    field.resize(4, '\x40');
    std::string built(1, '?');
    build.Apply(reinterpret_cast<const uint8_t*>(field.data()),
                reinterpret_cast<uint8_t*>(built.data()));
    // The expected answer is in the page too: Y is 0xE8 and N is 0xD5.
    EXPECT_EQ(built, Cp037(c.number ? "Y" : "N")) << "NUM on EBCDIC text, field of " << c.number;
  }
}

}  // namespace
}  // namespace fixrec::batch
