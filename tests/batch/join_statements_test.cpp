// JOINKEYS, JOIN and REFORMAT as parsed, and the join's plan from them and the inputs.
#include "batch/join/join_statements.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/job_plan.h"
#include "batch/job_statements.h"
#include "batch/join/join_plan.h"

namespace fixrec::batch {
namespace {

// One source holds the whole text; a newline separates its statements.
JobStatements Parse(const std::string& text) {
  return ParseStatements({ControlSource{"-c text 1", text}});
}

// Returns the marker "(no error)" when the text parses, so a caller looking for a refusal's words
// fails and prints that marker.
std::string ErrorOf(const std::string& text) {
  try {
    Parse(text);
  } catch (const StatementError& error) {
    return error.what();
  }
  return "(no error)";
}

// The two JOINKEYS use different spellings and options on purpose, so that each side shows what
// the other leaves at its default.
TEST(JoinStatementsTest, ReadsEachSideTheJoinAndTheReformat) {
  const JobStatements job = Parse(
      "JOINKEYS F1=MASTER,FIELDS=(3,4,A,1,2,ZD,D),SORTED,NOSEQCK,TYPE=F,TASKID=M1\n"
      "JOINKEYS FILES=F2,FIELDS=(5,4,A,9,2,ZD,D),OMIT=(1,1,CH,EQ,C'*')\n"
      "JOIN UNPAIRED,F2,ONLY\n"
      "REFORMAT FIELDS=(F2:1,4,10,2,?,F1:7,3),FILL=X'00'\n");
  ASSERT_TRUE(job.join);
  const JoinStatements& join = *job.join;
  // Both sides are optional values and are dereferenced below, so the test must stop here if one
  // is absent.
  ASSERT_TRUE(join.sides[0] && join.sides[1]);
  const JoinKeysStatement& first = *join.sides[0];
  EXPECT_EQ(first.name, "MASTER");
  ASSERT_EQ(first.keys.size(), 2u);
  // Position 3 of the statement is stored as offset 2.
  EXPECT_EQ(first.keys[0].field.position, 2u);
  EXPECT_EQ(first.keys[0].field.length, 4u);
  EXPECT_EQ(first.keys[0].field.format, FieldFormat::Characters);  // bytes without a format
  EXPECT_FALSE(first.keys[0].descending);
  EXPECT_EQ(first.keys[1].field.format, FieldFormat::Zoned);
  EXPECT_TRUE(first.keys[1].descending);
  EXPECT_TRUE(first.sorted);
  EXPECT_FALSE(first.checkOrder);
  const JoinKeysStatement& second = *join.sides[1];
  // FILES=F2 says which input is meant but gives no name, so the default name stands; F1=MASTER
  // above gave its own.
  EXPECT_EQ(second.name, "SORTJNF2");
  ASSERT_TRUE(second.select);
  // INCLUDE and OMIT share one selection, and this flag tells them apart.
  EXPECT_TRUE(second.select->omit);
  // Checking the order is the default; only NOSEQCK on the first side turned it off.
  EXPECT_TRUE(second.checkOrder);
  // Index 0 is F1 and index 1 is F2. JOIN named F2 alone, so F1's unpaired records are not kept.
  EXPECT_FALSE(join.unpaired[0]);
  EXPECT_TRUE(join.unpaired[1]);
  EXPECT_TRUE(join.onlyUnpaired);
  ASSERT_TRUE(join.reformat);
  const auto& fields = *join.reformat;
  // The question mark takes a place in the list too: F2:1,4, then 10,2, then the indicator, then
  // F1:7,3.
  ASSERT_EQ(fields.size(), 4u);
  // A field without F1: or F2: belongs to the input named before it.
  EXPECT_EQ(fields[1].side, 1u);
  EXPECT_EQ(fields[1].position, 9u);
  EXPECT_EQ(fields[2].kind, ReformatField::Kind::Indicator);
  EXPECT_EQ(fields[3].side, 0u);
  // Built by count because a string made from the literal "\0" would be empty.
  EXPECT_EQ(*join.fill, std::string(1, '\0'));
}

TEST(JoinStatementsTest, UnpairedAloneKeepsBothSidesAndAllOrNoneSelect) {
  const JobStatements job = Parse(
      "JOINKEYS FILE=F1,FIELDS=(1,2,A),INCLUDE=NONE\nJOINKEYS FILE=F2,FIELDS=(1,2,A),OMIT=NONE\n"
      "JOIN UNPAIRED\nREFORMAT FIELDS=(F1:1,2)");
  EXPECT_TRUE(job.join->unpaired[0] && job.join->unpaired[1]);
  EXPECT_FALSE(job.join->onlyUnpaired);
  // INCLUDE=NONE keeps no record and OMIT=NONE drops none, so only the first sets keepNone. The
  // second amounts to no selection at all, hence no select on that side.
  EXPECT_TRUE(job.join->sides[0]->keepNone);
  EXPECT_FALSE(job.join->sides[1]->keepNone);
  EXPECT_FALSE(job.join->sides[1]->select);
}

// Each row breaks one rule of the syntax, and the expected text is a part of the message, not all
// of it.
TEST(JoinStatementsTest, RefusesWhatTheyCannotSay) {
  struct ErrorCase {
    const char* text;
    const char* message;
    const char* why;
  };
  const ErrorCase cases[] = {
      {"JOINKEYS FIELDS=(1,2,A)", "needs FILE=F1, FILE=F2, F1=name or F2=name", "no input named"},
      {"JOINKEYS FILE=F1", "needs FIELDS=(...)", "no keys"},
      {"JOINKEYS FILE=F3,FIELDS=(1,2,A)", "expected F1 or F2", "a third input"},
      {"JOINKEYS FILE=F1,F1=X,FIELDS=(1,2,A)", "FILE= or F1=/F2= is given twice", "two names"},
      {"JOINKEYS FILE=F1,FIELDS=(1,2)", "expected ','", "a key without its order"},
      {"JOINKEYS FILE=F1,FIELDS=(1,2,X)", "expected a format or an order", "a bad order"},
      {"JOINKEYS FILE=F1,FIELDS=(1,2,A)\nJOINKEYS F1=X,FIELDS=(1,2,A)",
       "JOINKEYS of F1 is given twice", "two statements for one input"},
      {"JOINKEYS FILE=F1,FIELDS=(1,2,A),INCLUDE=ALL,OMIT=ALL", "INCLUDE or OMIT of a JOINKEYS",
       "both selections"},
      {"JOINKEYS FILE=F1,FIELDS=(1,2,A),STOPAFT=5",
       "expected FILE=, F1=, F2=", "an operand not run"},
      {"JOIN F1", "expected UNPAIRED", "JOIN without UNPAIRED"},
      {"JOIN UNPAIRED,F3", "expected F1 or F2", "a third input unpaired"},
      {"JOIN UNPAIRED\nJOIN UNPAIRED,F1", "JOIN is given twice", "two JOINs"},
      {"REFORMAT FIELDS=(1,2)", "expected F1: or F2: before the first field", "no side"},
      {"REFORMAT FIELDS=(F1:1)", "expected ','", "a field without length"},
      {"REFORMAT FIELDS=(F1:0,2)", "expected a position from 1", "position 0"},
      {"REFORMAT FIELDS=(F1:1,2),FILL=C'ab'", "expected one byte", "a fill of two bytes"},
      {"REFORMAT FILL=C'a'", "REFORMAT needs FIELDS=", "no fields"},
  };
  for (const ErrorCase& c : cases) {
    // A text that parses gives the marker from ErrorOf, which contains none of the expected words,
    // so the row fails.
    const std::string message = ErrorOf(c.text);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.why << ": " << message;
  }
}

// Parses and plans in one step; the control text and the records are both taken as ASCII.
JoinPlan PlanOf(const std::string& text, const JoinInputOptions& inputs) {
  return PlanJoin(Parse(text), inputs, TextEncoding::Ascii());
}

TEST(JoinPlanTest, KeyImagesJoinedLengthAndEachInputsLength) {
  JoinInputOptions inputs;
  inputs.paths = {{"A", "a.dat"}, {"SORTJNF2", "b.dat"}};
  // Only A has a length of its own. The second input is missing here and falls back to
  // recordLength, 12.
  inputs.lengths = {{"A", 30}};
  inputs.recordLength = 12;
  const JoinPlan plan = PlanOf(
      "JOINKEYS F1=A,FIELDS=(21,4,A,1,3,ZD,D)\nJOINKEYS FILE=F2,FIELDS=(5,4,A,9,3,ZD,D)\n"
      "REFORMAT FIELDS=(F1:1,30,F2:1,12,?)",
      inputs);
  EXPECT_EQ(plan.sides[0].path, "a.dat");
  EXPECT_EQ(plan.sides[0].recordLength, 30u);
  EXPECT_EQ(plan.sides[1].recordLength, 12u);
  // Both inputs share these keys: each side's fields, wherever they lie in its records, are put
  // together in one key image in key order. The first key fills offsets 0 to 3 and the second
  // starts at 4, which makes the image 4 + 3 = 7 bytes.
  ASSERT_EQ(plan.imageKeys.size(), 2u);
  EXPECT_EQ(plan.imageKeys[1].position, 4);
  EXPECT_EQ(plan.imageKeys[1].direction, SORT_DESCENDING);
  EXPECT_EQ(plan.imageLength, 7u);
  // REFORMAT adds 30 bytes of F1, 12 of F2 and one for the indicator.
  EXPECT_EQ(plan.joinedLength, 43u);
  // No JOIN statement is given, so the paired records are what the join writes.
  EXPECT_TRUE(plan.pairs);
}

TEST(JoinPlanTest, OnlyWithoutReformatTakesTheLongerKeptInput) {
  JoinInputOptions inputs;
  inputs.paths = {{"SORTJNF1", "a"}, {"SORTJNF2", "b"}};
  inputs.lengths = {{"SORTJNF1", 8}, {"SORTJNF2", 5}};
  const std::string sides = "JOINKEYS FILE=F1,FIELDS=(1,2,A)\nJOINKEYS FILE=F2,FIELDS=(1,2,A)\n";
  // Without REFORMAT the unpaired records are written as they are. Both inputs are kept here, so
  // the longer one sets the length: 8 against 5.
  EXPECT_EQ(PlanOf(sides + "JOIN UNPAIRED,ONLY", inputs).joinedLength, 8u);
  // Only F2 is kept, so F1's 8 bytes no longer count.
  EXPECT_EQ(PlanOf(sides + "JOIN UNPAIRED,F2,ONLY", inputs).joinedLength, 5u);
  // ONLY leaves the paired records out.
  EXPECT_FALSE(PlanOf(sides + "JOIN UNPAIRED,F2,ONLY", inputs).pairs);
}

}  // namespace
}  // namespace fixrec::batch
