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

RecordCondition ConditionOf(const std::string& text, size_t recordLength,
                            const std::string& altseq = "") {
  std::vector<ControlSource> sources{{"control", "INCLUDE COND=" + text}};
  if (!altseq.empty()) sources.push_back({"table", altseq});
  JobStatements job = ParseStatements(sources);
  UseAlternateSequence(job);
  return RecordCondition(job.select->condition, recordLength, "the input record");
}

// The message of the StatementError that compiling the condition throws, or "".
std::string RefusalOf(const std::string& text, size_t recordLength) {
  try {
    ConditionOf(text, recordLength);
  } catch (const StatementError& error) {
    return error.what();
  }
  return "";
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

// Characters compare as bytes: a constant padded to its field with blanks (C'..') or zero
// bytes (X'..'), two fields the shorter padded with blanks; AND before OR; a list of
// constants is any of them (EQ) or none (NE).
TEST(RecordConditionTest, ComparesCharactersAsPaddedBytes) {
  const struct {
    const char* condition;
    bool matches;
    const char* why;
  } cases[] = {
      {"(1,3,CH,EQ,C'AB')", true, "C'AB' is 'AB ' in a 3-byte field"},
      {"(4,2,CH,EQ,X'41')", true, "X'41' is X'4100' in a 2-byte field"},
      {"(4,2,CH,EQ,C'A')", false, "but C'A' is 'A ', not 'A' and a zero byte"},
      {"(1,3,CH,LT,C'AC')", true, "'AB ' is below 'AC '"},
      {"(1,3,CH,GT,C'AB')", false, "and equal to 'AB ', not above it"},
      {"(1,2,CH,EQ,1,3,CH)", true, "'AB' against 'AB ': the shorter padded with a blank"},
      {"(1,2,CH,LT,6,3,CH)", true, "'AB' against 'AB!': '!' is above the blank"},
      {"(1,1,CH,EQ,(C'X',C'A',C'Y'))", true, "EQ with a list: any of them"},
      {"(1,1,CH,NE,(C'X',C'A'))", false, "NE with a list: none of them"},
      {"(1,1,CH,EQ,C'B',OR,2,1,CH,EQ,C'B',AND,3,1,CH,EQ,C'Z')", false,
       "AND binds first: B? no; (B and Z)? no"},
      {"(1,1,CH,EQ,C'A',OR,2,1,CH,EQ,C'B',AND,3,1,CH,EQ,C'Z')", true, "A? yes"},
      {"((1,1,CH,EQ,C'A',OR,2,1,CH,EQ,C'B'),AND,3,1,CH,EQ,C'Z')", false,
       "parentheses first: (A or B) and Z? no"},
  };
  const std::string record = std::string("AB A") + '\0' + "AB!";
  for (const auto& c : cases) {
    EXPECT_EQ(ConditionOf(c.condition, record.size())
                  .Matches(reinterpret_cast<const uint8_t*>(record.data())),
              c.matches)
        << c.why << ": " << c.condition;
  }
}

// AQ fields compare as their bytes mapped through the ALTSEQ table, the padding blank
// mapped too; the record keeps its bytes. Without ALTSEQ the table maps every byte to
// itself.
TEST(RecordConditionTest, AqFieldsCollateThroughTheAltseqTable) {
  const char* const fold = "ALTSEQ CODE=(6141,6242,245B)";  // a, b as A, B; $ after Z
  const struct {
    const char* condition;
    const char* altseq;
    bool matches;
    const char* why;
  } cases[] = {
      {"(1,1,AQ,EQ,C'A')", fold, true, "'a' collates as 'A'"},
      {"(1,1,AQ,EQ,C'A')", "", false, "not without ALTSEQ"},
      {"(1,1,CH,EQ,C'A')", fold, false, "nor for a CH field"},
      {"(1,2,AQ,EQ,C'AB')", fold, true, "'ab' as 'AB'"},
      {"(1,2,AQ,EQ,C'ab')", fold, true, "the constant is mapped too"},
      {"(3,1,AQ,GT,C'Z')", fold, true, "'$' after 'Z'"},
      {"(3,1,CH,GT,C'Z')", fold, false, "as a byte '$' is below 'Z'"},
      {"(1,2,AQ,EQ,4,2,AQ)", fold, true, "'ab' against 'AB': two AQ fields"},
      {"(1,2,AQ,LT,4,3,AQ)", fold, true, "'ab ' against 'AB$': the shorter padded"},
      {"(1,3,AQ,EQ,C'AB')", "ALTSEQ CODE=(2442)", false, "'ab$' against 'AB ': a and b stay"},
      {"(4,3,AQ,EQ,C'AB')", "ALTSEQ CODE=(2420)", true,
       "'AB$' against 'AB ': '$' and the padding blank both collate as a blank"},
      {"(1,1,AQ,EQ,X'41')", fold, true, "a hex constant is mapped as well"},
  };
  const std::string record = "ab$AB$";
  for (const auto& c : cases) {
    EXPECT_EQ(ConditionOf(c.condition, record.size(), c.altseq)
                  .Matches(reinterpret_cast<const uint8_t*>(record.data())),
              c.matches)
        << c.why << ": " << c.condition << " " << c.altseq;
  }
}

// Conditions that cannot be tested are refused when compiled, with the reason.
TEST(RecordConditionTest, RefusesOperandsThatDoNotCompare) {
  const struct {
    const char* condition;
    const char* message;
  } cases[] = {
      {"(1,2,CH,EQ,5)", "a number compares only with a numeric field"},
      {"(1,2,AQ,EQ,5)", "a number compares only with a numeric field"},
      {"(1,2,CH,EQ,3,2,ZD)", "a character field compares only with a character field"},
      {"(1,2,ZD,EQ,3,2,CH)", "a character field compares only with a character field"},
      {"(1,2,AQ,EQ,3,2,CH)", "an AQ field compares only with an AQ field or a constant"},
      {"(1,2,CH,EQ,3,2,AQ)", "an AQ field compares only with an AQ field or a constant"},
      {"(1,2,CH,EQ,C'ABC')", "this constant of 3 bytes is longer than its field (2 bytes)"},
      {"(9,4,CH,EQ,C'A')", "this field ends at byte 12, past the end of the input record"},
      {"(1,2,CH,EQ,8,4,CH)", "this field ends at byte 11, past the end of the input record"},
      {"(1,1,BI,BO,B'00000001')", "a B'...' pattern takes EQ or NE"},
      {"(1,1,BI,BO,C'A')", "a bit test takes an X'...' mask"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(RefusalOf(c.condition, 10).find(c.message), std::string::npos)
        << c.condition << ": " << RefusalOf(c.condition, 10);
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
