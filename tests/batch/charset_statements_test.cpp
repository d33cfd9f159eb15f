// Statements made to speak the records' character set: which constants change, which stay
// as written, how numeric text is read, and the message for a character a page lacks.
#include "batch/charset_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixrec::batch {
namespace {

// Parses a job once and has InCharset derive a version of it for a page, then looks at constants,
// field formats and translation tables inside the result. The parsed job is const and is converted
// again for ASCII or another page in the same test, so the conversions must not depend on one
// another. Page looks a code page up by name; if it is missing, the test fails but the function
// still returns ASCII, because it must return a reference.
const TextEncoding& Page(const char* name) {
  const TextEncoding* text = TextEncoding::Named(name);
  EXPECT_NE(text, nullptr);
  return text != nullptr ? *text : TextEncoding::Ascii();
}

// Holds the sources beside the statements parsed from them, so that both live equally long.
struct Job {
  std::vector<ControlSource> sources;
  JobStatements statements;
  explicit Job(const std::string& text) : sources{{"control", text}} {
    statements = ParseStatements(sources);
  }
};

TEST(CharsetStatementsTest, TextConstantsTakeThePageHexAndZerosStay) {
  const Job job(
      "INCLUDE COND=(1,2,CH,EQ,C'NY',OR,(3,1,CH,EQ,X'4E',AND,4,2,CH,LT,5,1,CH))\n"
      "OUTREC BUILD=(1,2,C'a-',2X,X'C1',Z,3,1)\n"
      "OUTFIL FNAMES=OUT,INCLUDE=(1,1,CH,NE,C' '),BUILD=(2C'Z',1,1)");
  const JobStatements ebcdic = InCharset(job.statements, Page("037"));
  const Condition& either = ebcdic.select->condition;
  // Guards the indexing below. The OR has two operands: the comparison with NY, and the
  // parenthesised AND, whose own first operand is the comparison with X'4E'.
  ASSERT_EQ(either.operands.size(), 2u);
  EXPECT_EQ(either.operands[0].right.bytes, "\xD5\xE8");          // C'NY'
  EXPECT_EQ(either.operands[1].operands[0].right.bytes, "\x4E");  // X'4E' as written
  const std::vector<BuildItem>& items = ebcdic.outrec->reformat->items;
  // Fields are items too: items[0] is 1,2 and items[5] is 3,1, with the four constants between
  // them.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[1].bytes, "\x81\x60");  // C'a-'
  EXPECT_EQ(items[2].bytes, "\x40\x40");  // 2X: EBCDIC blanks
  EXPECT_EQ(items[3].bytes, "\xC1");      // X'C1' as written
  EXPECT_EQ(items[4].bytes, std::string(1, '\0'));
  // A single comparison is the condition itself, without operands, so its right side is read
  // directly.
  EXPECT_EQ(ebcdic.outfils[0].select->condition.right.bytes, "\x40");
  // The repeat count is already carried out: 2C'Z' is one item of two bytes.
  EXPECT_EQ(ebcdic.outfils[0].build->reformat->items[0].bytes, "\xE9\xE9");  // 2C'Z'

  // Under ASCII every constant stays byte for byte as the control text wrote it.
  const JobStatements ascii = InCharset(job.statements, TextEncoding::Ascii());
  EXPECT_EQ(ascii.select->condition.operands[0].right.bytes, "NY");
  EXPECT_EQ(ascii.outrec->reformat->items[2].bytes, "  ");
}

TEST(CharsetStatementsTest, NumericTextIsReadInThePage) {
  const Job job(
      "SORT FIELDS=(1,6,CSF,A,7,2,ZD,D)\n"
      "INCLUDE COND=(1,6,FS,GT,9,6,CSF,OR,9,6,CSF,LT,-5)");
  const JobStatements ebcdic = InCharset(job.statements, Page("1047"));
  EXPECT_EQ(ebcdic.order->fields[0].field.format, FieldFormat::EbcdicDecimalText);
  EXPECT_EQ(ebcdic.order->fields[1].field.format, FieldFormat::Zoned);  // zoned reads both
  const Condition& either = ebcdic.select->condition;
  EXPECT_EQ(either.operands[0].left.format, FieldFormat::EbcdicDecimalText);
  // The right side of this comparison is a field, not a constant, and its format must change along
  // with the left one; otherwise the two sides would be read in different character sets.
  EXPECT_EQ(either.operands[0].right.field.format, FieldFormat::EbcdicDecimalText);
  EXPECT_EQ(either.operands[1].left.format, FieldFormat::EbcdicDecimalText);
  const JobStatements ascii = InCharset(job.statements, TextEncoding::Ascii());
  EXPECT_EQ(ascii.order->fields[0].field.format, FieldFormat::DecimalText);
}

TEST(CharsetStatementsTest, TranslationsTakeThePagesTables) {
  const Job job("INREC BUILD=(1,2,TRAN=ETOA,3,2,TRAN=ATOE,5,1)");
  const JobStatements german = InCharset(job.statements, Page("273"));
  const std::vector<BuildItem>& items = german.inrec->reformat->items;
  // Compares addresses, not contents: the item must point at the page's own table, so looking up
  // 273 again has to lead to the same table.
  EXPECT_EQ(items[0].table, &Page("273").EbcdicToAscii());
  EXPECT_EQ(items[1].table, &Page("273").AsciiToEbcdic());
  EXPECT_EQ(items[2].table, nullptr);
  EXPECT_EQ((*items[0].table)[0x4A], 0xC4);  // A-umlaut in 273 is 0xC4 in ISO 8859-1
  // Under ASCII, code page 037's.
  const JobStatements ascii = InCharset(job.statements, TextEncoding::Ascii());
  EXPECT_EQ(ascii.inrec->reformat->items[0].table, &Page("037").EbcdicToAscii());
}

TEST(CharsetStatementsTest, ACharacterThePageLacksIsRefusedAtItsConstant) {
  const Job job("INCLUDE COND=(1,1,CH,EQ,C'A')\nOUTREC BUILD=(1,2,C'\xE2\x82\xAC')");
  try {
    InCharset(job.statements, Page("500"));
    // Reached only if InCharset throws nothing.
    FAIL() << "no error";
  } catch (const StatementError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("line 2, column 19"), std::string::npos) << message;
    EXPECT_NE(message.find("U+20AC"), std::string::npos) << message;
    EXPECT_NE(message.find("X'...'"), std::string::npos) << message;
  }
  EXPECT_NO_THROW(InCharset(job.statements, Page("1148")));  // 500 with the euro sign
}

}  // namespace
}  // namespace fixrec::batch
