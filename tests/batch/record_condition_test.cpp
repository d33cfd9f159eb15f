// Conditions on records: numeric fields compared as the key model orders them (NaN above
// every number, floats against whole numbers exactly), every field read in every record,
// and the lengths of numeric fields checked whatever the constant.
#include "batch/record_condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace fixrec::batch {
namespace {

RecordCondition ConditionOf(const std::string& text, size_t recordLength) {
  const std::vector<ControlSource> sources{{"control", "INCLUDE COND=" + text}};
  const JobStatements job = ParseStatements(sources);
  return RecordCondition(job.select->condition, recordLength, "the input record");
}

std::string DoubleBytes(double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

TEST(RecordConditionTest, ComparesFloatsAsTheKeyModelOrdersThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double field;
    const char* condition;
    bool matches;
    const char* why;
  } cases[] = {
      {nan, "(1,8,FLOAT,GT,0)", true, "NaN above every number"},
      {nan, "(1,8,FLOAT,LT,0)", false, "so never below one"},
      {-nan, "(1,8,FLOAT,GT,99999999999999999999)", true, "a negative NaN too"},
      {nan, "(1,8,FLOAT,EQ,9,8,FLOAT)", true, "NaN equals another NaN"},
      {inf, "(1,8,FLOAT,LT,9,8,FLOAT)", true, "+infinity below NaN"},
      {-inf, "(1,8,FLOAT,LT,-99999999999999999999)", true, "-infinity below every number"},
      {15405113090475227611136.0, "(1,8,FLOAT,EQ,15405113090475227611136)", true,
       "equal to a whole number past 2^64"},
      {15405113090475227611136.0, "(1,8,FLOAT,EQ,15405113090475227611137)", false,
       "not equal to the next one"},
      {15405113090475227611136.0, "(1,8,FLOAT,LT,15405113090475227611137)", true, "but below it"},
      {-0.0, "(1,8,FLOAT,EQ,0)", true, "-0 equals 0"},
      {2.5, "(1,8,TIME,GT,0)", true, "the field read as a time is positive"},
  };
  for (const auto& c : cases) {
    const std::string record = DoubleBytes(c.field) + DoubleBytes(nan);
    EXPECT_EQ(ConditionOf(c.condition, 16).Matches(reinterpret_cast<const uint8_t*>(record.data())),
              c.matches)
        << c.why;
  }
}

// A bad packed field is an error in every record, also where another operand decides.
TEST(RecordConditionTest, ReadsEveryFieldItNames) {
  const std::string record = "A\xA1\x2C";  // 2,2 PD has a digit nibble above 9
  const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
  for (const char* text : {"(1,1,CH,EQ,C'A',OR,2,2,PD,GT,0)", "(1,1,CH,EQ,C'B',AND,2,2,PD,GT,0)",
                           "(2,2,PD,GT,0,OR,1,1,CH,EQ,C'A')"}) {
    const RecordCondition condition = ConditionOf(text, 3);
    EXPECT_THROW(condition.Matches(bytes), BadFieldError) << text;
  }
}

// On records of varying length a test of a field the record does not wholly hold is false,
// for the tests that look at a field's bytes as for comparisons by value.
TEST(RecordConditionTest, TestsOfAFieldPastAShortRecordAreFalse) {
  const struct {
    const char* condition;
    size_t length;  // of the record given
    bool matches;
    const char* why;
  } cases[] = {
      {"(3,4,SS,EQ,C'CD')", 6, true, "the whole field is there: found"},
      {"(3,4,SS,EQ,C'CD')", 5, false, "a record ending inside the field: false"},
      {"(3,4,SS,NE,C'QQ')", 5, false, "false for NE too, as for a comparison"},
      {"(7,3,ZD,EQ,NUM)", 10, true, "a zoned number is there"},
      {"(7,3,ZD,EQ,NUM)", 8, false, "NUM of a field the record does not hold"},
      {"(7,3,ZD,NE,NUM)", 8, false, "NE,NUM of it is false as well"},
      {"(1,1,BI,BO,X'41')", 1, true, "a bit test of a byte that is there"},
      {"(1,2,BI,BO,X'4100')", 1, false, "a bit test of bytes that are not"},
      {"(1,2,BI,EQ,B'0100000101000010')", 1, false, "a bit pattern of bytes that are not"},
      {"(3,4,SS,EQ,C'CD',OR,1,1,CH,EQ,C'A')", 5, true, "OR still takes the other operand"},
  };
  const std::string record = "ABCDEF123X";
  for (const auto& c : cases) {
    EXPECT_EQ(ConditionOf(c.condition, record.size())
                  .Matches(reinterpret_cast<const uint8_t*>(record.data()), c.length),
              c.matches)
        << c.why << ": " << c.condition;
  }
}

TEST(RecordConditionTest, ChecksNumericLengthsWhateverTheConstant) {
  for (const char* text :
       {"(1,3,FLOAT,EQ,X'00')", "(1,3,FLOAT,EQ,C'a')", "(1,17,PD,EQ,X'00')", "(1,7,TIME,EQ,0)"}) {
    EXPECT_THROW(ConditionOf(text, 20), StatementError) << text;
  }
  EXPECT_NO_THROW(ConditionOf("(1,4,FLOAT,EQ,X'00')", 20));
}

}  // namespace
}  // namespace fixrec::batch
