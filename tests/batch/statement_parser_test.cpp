// The control statement parser: what it reads from the dialect, and the message (line,
// column, what was expected) for each kind of bad statement.
#include <gtest/gtest.h>

#include <string>

#include "batch/job_statements.h"

namespace fixrec::batch {
namespace {

JobStatements Parse(const std::string& text) {
  const std::vector<ControlSource> sources{{"control", text}};
  return ParseStatements(sources);
}

std::string ErrorOf(const std::string& text) {
  try {
    Parse(text);
  } catch (const StatementError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(StatementParserTest, ReadsSortFieldsWithFormatsOrDefaultFormat) {
  const JobStatements job = Parse(" sort fields=(1,5,ch,a, 7,2,PD,D)\n");
  ASSERT_TRUE(job.order);
  ASSERT_EQ(job.order->fields.size(), 2u);
  EXPECT_EQ(job.order->fields[0].field.position, 0u);
  EXPECT_EQ(job.order->fields[0].field.length, 5u);
  EXPECT_FALSE(job.order->fields[0].descending);
  EXPECT_EQ(job.order->fields[1].field.format, FieldFormat::Packed);
  EXPECT_TRUE(job.order->fields[1].descending);

  const JobStatements withDefault = Parse("SORT FIELDS=(3,4,A),FORMAT=BI");
  EXPECT_EQ(withDefault.order->fields[0].field.format, FieldFormat::UnsignedBe);
  EXPECT_EQ(Parse("SORT FIELDS=COPY").order->ordering, Ordering::Copy);
  EXPECT_EQ(Parse("MERGE FIELDS=(1,2,uint-be,A)").order->fields[0].field.format,
            FieldFormat::UnsignedBe);
}

TEST(StatementParserTest, AndBindsTighterThanOr) {
  const JobStatements job =
      Parse("INCLUDE COND=(1,1,CH,EQ,C'A',OR,2,1,CH,EQ,C'B',AND,3,1,CH,EQ,C'C')");
  const Condition& root = job.select->condition;
  ASSERT_EQ(root.kind, Condition::Kind::Or);
  ASSERT_EQ(root.operands.size(), 2u);
  EXPECT_EQ(root.operands[0].kind, Condition::Kind::Compare);
  EXPECT_EQ(root.operands[1].kind, Condition::Kind::And);

  const JobStatements grouped =
      Parse("OMIT COND=((1,1,EQ,C'A',OR,2,1,EQ,C'B'),AND,3,1,EQ,3,1),FORMAT=CH");
  EXPECT_TRUE(grouped.select->omit);
  EXPECT_EQ(grouped.select->condition.kind, Condition::Kind::And);
  EXPECT_EQ(grouped.select->condition.operands[1].right.kind, Operand::Kind::Field);
}

TEST(StatementParserTest, ReadsConstantsAndBuildItems) {
  const JobStatements job = Parse(
      "INREC BUILD=(1,3,C'it''s',2C'ab',X,3X,X'00FF',2Z)\n"
      "INCLUDE COND=(1,2,ZD,GT,-15)");
  const BuildList& items = job.inrec->items;
  ASSERT_EQ(items.size(), 7u);
  EXPECT_TRUE(items[0].copy);
  EXPECT_EQ(items[1].bytes, "it's");
  EXPECT_EQ(items[2].bytes, "abab");
  EXPECT_EQ(items[3].bytes, " ");
  EXPECT_EQ(items[4].bytes, "   ");
  EXPECT_EQ(items[5].bytes, std::string("\x00\xFF", 2));
  EXPECT_EQ(items[6].bytes, std::string(2, '\0'));
  EXPECT_EQ(static_cast<long long>(job.select->condition.right.value), -15);
}

TEST(StatementParserTest, ContinuesAfterATrailingCommaAndSkipsComments) {
  const JobStatements job = Parse(
      "* a comment line\n"
      "  SORT FIELDS=(1,2,CH,A,\n"
      "* a comment inside the statement\n"
      "               3,2,CH,D)\n"
      "  OPTION EQUALS,SKIPREC=2\n"
      "  OPTION STOPAFT=10\n"
      "  OUTFIL FNAMES=(one,Two),INCLUDE=(1,1,CH,EQ,C'x'),\n"
      "         BUILD=(1,4)\n"
      "  OUTFIL FNAMES=REST,SAVE\n");
  EXPECT_EQ(job.order->fields.size(), 2u);
  EXPECT_EQ(job.skipRecords->value, 2u);
  EXPECT_EQ(job.stopAfter->value, 10u);
  ASSERT_EQ(job.outfils.size(), 2u);
  EXPECT_EQ(job.outfils[0].names, (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_TRUE(job.outfils[0].build);
  EXPECT_TRUE(job.outfils[1].save);
}

TEST(StatementParserTest, VlshrtPadsShortRecordsAndTheLastOptionWins) {
  const struct {
    const char* text;
    bool pad;
  } cases[] = {
      {"  SORT FIELDS=(5,2,CH,A)\n", false},  // NOVLSHRT is the default
      {"  OPTION VLSHRT\n", true},
      {"  OPTION EQUALS,VLSHRT,STOPAFT=3\n", true},
      {"  OPTION VLSHRT\n  OPTION NOVLSHRT\n", false},
      {"  OPTION NOVLSHRT,VLSHRT\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parse(c.text).padShortRecords, c.pad);
  }
}

struct ErrorCase {
  const char* text;
  const char* message;  // expected inside the error
  const char* why;
};

TEST(StatementParserTest, NamesThePlaceAndWhatWasExpected) {
  const ErrorCase cases[] = {
      {"SORT FIELDS=(1,5,QQ,A)", "line 1, column 18: expected a format or an order",
       "unknown format"},
      {"SORT FIELDS=(1,5,CH)", "line 1, column 20: expected ','", "no order"},
      {"SORT FIELDS=(1,5,A)", "line 1, column 14: this field needs a format",
       "no format and no FORMAT="},
      {"SORT FIELDS=(0,5,CH,A)", "column 14: expected a position from 1", "position 0"},
      {"OPTION EQUALS\nSORT FIELDS=(1,5,CH,A) extra",
       "line 2, column 24: expected the end of the statement, found 'extra'",
       "remarks after the operands"},
      {"SROT FIELDS=(1,5,CH,A)", "line 1, column 1: expected a statement", "misspelt name"},
      {"SORT FIELDS=(1,5,CH,A)\nSORT FIELDS=(1,5,CH,A)",
       "line 2, column 1: SORT or MERGE is given twice", "statement twice"},
      {"SUM FIELDS=NONE\nSUM FIELDS=NONE", "line 2, column 1: SUM is given twice", "SUM twice"},
      {"INCLUDE COND=(1,1,CH,EQ,C'A')\nOMIT COND=(1,1,CH,EQ,C'A')",
       "line 2, column 1: INCLUDE or OMIT is given twice", "both selections"},
      {"OPTION SKIPREC=1\nOPTION SKIPREC=2", "line 2, column 8: SKIPREC is given twice",
       "option twice"},
      {"INCLUDE COND=(1,1,CH,XX,C'A')", "column 22: expected an operator", "bad operator"},
      {"INCLUDE COND=(1,1,CH,EQ,C'A',AND)", "column 33: expected ','", "dangling AND"},
      {"INCLUDE COND=(1,1,CH,EQ,C'A)", "column 25: this constant has no closing quote",
       "open quote"},
      {"INCLUDE COND=(1,1,CH,EQ,X'ABC')", "column 25: expected an even number of hex digits",
       "odd hex"},
      {"INCLUDE COND=(1,1,CH,EQ,X'GG')", "column 25: expected hex digits", "bad hex digit"},
      {"INREC BUILD=(1,3,Q)", "column 18: expected an item", "bad build item"},
      {"OUTFIL INCLUDE=(1,1,CH,EQ,C'A')", "line 1, column 1: expected FNAMES=name",
       "OUTFIL without a name"},
      {"OUTFIL FNAMES=A,SAVE,INCLUDE=(1,1,CH,EQ,C'A')", "column 22: SAVE takes the records",
       "SAVE with a condition"},
      {"SORT FIELDS=(1,5,CH,A,", "line 1, column 23: expected a position",
       "continuation that never comes"},
      {"SORT FIELDS=(1,5,CH,A);", "column 23: unexpected character ';'", "stray character"},
      {"INCLUDE COND=(1,2,ZD,EQ,12345678901234567890123456789012)",
       "expected a number of at most 31 digits", "constant too long"},
  };
  for (const ErrorCase& c : cases) {
    const std::string message = ErrorOf(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.why << ": " << message;
  }
}

// Deep nesting used to overflow the stack; it is refused at the first parenthesis too many.
TEST(StatementParserTest, RefusesConditionsNestedTooDeep) {
  const auto nested = [](size_t depth) {
    return "INCLUDE COND=(" + std::string(depth, '(') + "1,1,CH,EQ,C'A'" +
           std::string(depth + 1, ')');
  };
  EXPECT_EQ(ErrorOf(nested(100)), "(no error)");
  EXPECT_NE(ErrorOf(nested(101)).find("column 115: expected at most 100 nested parentheses"),
            std::string::npos);
  EXPECT_NE(ErrorOf(nested(1000000)).find("nested parentheses"), std::string::npos);
}

TEST(StatementParserTest, QuotesTheLineWithACaretUnderTheColumn) {
  const std::string message = ErrorOf("SORT FIELDS=(1,5,CH,A)\n  SUM FIELDS=(1,2,CH),\n  X=1");
  EXPECT_NE(message.find("control line 3, column 3: expected FORMAT, found 'X'"), std::string::npos)
      << message;
  EXPECT_NE(message.find("\n      X=1\n      ^"), std::string::npos) << message;
}

}  // namespace
}  // namespace fixrec::batch
