// Date formats: the fields each reads (characters, zoned, packed, a binary year), the century
// window of CENTWIN, the order of special indicators around dates, conditions with Y'...'
// constants, and the conversions TOJUL=, TOGREG=, WEEKDAY=, DT= and DTNS=, ASCII and EBCDIC.
#include "batch/date_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/charset_statements.h"
#include "batch/job_statements.h"
#include "batch/record_build.h"
#include "batch/record_condition.h"
#include "batch/reformat/job_clock.h"

namespace fixrec::batch {
namespace {

// Checks dates at three levels: ReadDateKey on single fields, conditions on whole records through
// Matches, and conversions in OUTREC through Built. ReadDateKey turns a field into a DateKey of
// rank, year and rest, and comparing keys is what gives dates and special indicators one common
// order. The century window enters as the start year at the lowest level and as OPTION CENTWIN in
// the statements. Bytes only views the text it is given, so the string has to outlive the pointer.
const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(DateFormatTest, ReadsEachFormsDigitsAndIndicators) {
  const struct {
    // Both the format and the number of bytes decide how a field is split: Y2U in three bytes
    // holds yyddd, in two bytes a year and one more digit.
    DateFormat format;
    std::string bytes;
    int start;  // of the century window
    bool valid;
    // A rank other than Date marks a special indicator, and its year and rest are then 0.
    DateKey::Rank rank;
    int year;
    // The digits beside the year as one number: 1231 for December 31, 365 for a day of the year, 0
    // if the field holds a year alone.
    int64_t rest;
    const char* why;
  } cases[] = {
      {DateFormat::Y2T, "991231", 1950, true, DateKey::Date, 1999, 1231,
       "yymmdd, 99 before 1950+49"},
      {DateFormat::Y2T, "491231", 1950, true, DateKey::Date, 2049, 1231, "49 falls in the 2000s"},
      {DateFormat::Y2T, "491231", 1900, true, DateKey::Date, 1949, 1231, "the default window"},
      {DateFormat::Y2W, "123199", 1950, true, DateKey::Date, 1999, 1231, "mmddyy: the year last"},
      {DateFormat::Y2T, "000000", 1950, true, DateKey::Zeros, 0, 0, "zeros are no date"},
      {DateFormat::Y2T, "999999", 1950, true, DateKey::Nines, 0, 0, "nor nines"},
      {DateFormat::Y2T, "      ", 1950, true, DateKey::Blanks, 0, 0, "blanks"},
      {DateFormat::Y2T, std::string(6, '\0'), 1950, true, DateKey::BinaryZeros, 0, 0,
       "binary zeros"},
      {DateFormat::Y2T, std::string(6, '\xff'), 1950, true, DateKey::BinaryOnes, 0, 0,
       "binary ones"},
      {DateFormat::Y2T, "99AB31", 1950, false, DateKey::Date, 0, 0, "a letter is no digit"},
      {DateFormat::Y2T, "99 231", 1950, false, DateKey::Date, 0, 0, "nor is one blank"},
      {DateFormat::Y2U, "\x99\x36\x5c", 1950, true, DateKey::Date, 1999, 365, "P'yyddd'"},
      {DateFormat::Y2U, "\x01\x5c", 1950, true, DateKey::Date, 2001, 5, "P'yyx' in two bytes"},
      {DateFormat::Y2X, "\x36\x59\x9c", 1950, true, DateKey::Date, 1999, 365, "P'dddyy'"},
      {DateFormat::Y2V, "\x09\x91\x23\x1c", 1950, true, DateKey::Date, 1999, 1231,
       "P'yymmdd' after a leading nibble"},
      {DateFormat::Y2Y, "\x01\x23\x19\x9c", 1950, true, DateKey::Date, 1999, 1231, "P'mmddyy'"},
      {DateFormat::Y2U, std::string("\0\0\x0c", 3), 1950, true, DateKey::Zeros, 0, 0,
       "packed zeros"},
      {DateFormat::Y2U, "\x9a\x36\x5c", 1950, false, DateKey::Date, 0, 0, "a packed digit above 9"},
      {DateFormat::Y2C, "00", 1950, true, DateKey::Date, 2000, 0, "a year alone has no zeros mark"},
      {DateFormat::Y2S, " 9", 1950, true, DateKey::Blanks, 0, 0, "Y2S: a blank first byte marks"},
      {DateFormat::Y2S, "99", 1950, true, DateKey::Date, 1999, 0, "else it is a year"},
      {DateFormat::Y2P, "\x09\x9c", 1950, true, DateKey::Date, 1999, 0, "X'xyys'"},
      {DateFormat::Y2D, "\x49", 1950, true, DateKey::Date, 2049, 0, "X'yy'"},
      {DateFormat::Y2B, "\xc7", 1950, true, DateKey::Date, 1999, 0, "199 modulo 100"},
      {DateFormat::Y4T, "20240229", 1950, true, DateKey::Date, 2024, 229, "a four-digit year"},
      {DateFormat::Y4V, "\x02\x02\x40\x22\x9c", 1950, true, DateKey::Date, 2024, 229,
       "P'yyyymmdd'"},
      {DateFormat::Y4X, "\x06\x02\x02\x4c", 1950, true, DateKey::Date, 2024, 60, "P'dddyyyy'"},
  };
  // Packed fields traced: X'99365C' has the digits 99365 and the sign C, so Y2U gives year 99 and
  // day 365; X'36599C' has 36599, which Y2X splits as day 365 and year 99. The binary year 0xC7 is
  // 199, whose remainder 99 lies at 1999 in the window from 1950.
  for (const auto& c : cases) {
    DateKey key;
    const bool read =
        ReadDateKey(c.format, Bytes(c.bytes), c.bytes.size(), c.start, TextEncoding::Ascii(), key);
    EXPECT_EQ(read, c.valid) << c.why;
    // A refused field has no key to compare; the row's rank, year and rest are fillers.
    if (!read || !c.valid) continue;
    EXPECT_EQ(key.rank, c.rank) << c.why;
    EXPECT_EQ(key.year, c.year) << c.why;
    EXPECT_EQ(key.rest, c.rest) << c.why;
  }
}

TEST(DateFormatTest, LengthsWindowsAndOrder) {
  // Receives the reason when a length is refused.
  std::string problem;
  // Six characters less two for the year leave 4. Three packed bytes hold five digits beside the
  // sign, so Y2U leaves 3; Y2V gives up one more for its leading nibble and leaves 2.
  EXPECT_EQ(NonYearDigits(DateFormat::Y2T, 6, problem), 4);
  EXPECT_EQ(NonYearDigits(DateFormat::Y2U, 3, problem), 3);
  EXPECT_EQ(NonYearDigits(DateFormat::Y2V, 3, problem), 2);
  EXPECT_EQ(NonYearDigits(DateFormat::Y4Y, 5, problem), 4);
  // Zero is a valid answer here: the byte is all year.
  EXPECT_EQ(NonYearDigits(DateFormat::Y2B, 1, problem), 0);
  EXPECT_FALSE(NonYearDigits(DateFormat::Y2T, 7, problem));
  EXPECT_EQ(problem, "a Y2T field is 3 to 6 bytes long, not 7");
  EXPECT_FALSE(NonYearDigits(DateFormat::Y4U, 5, problem));
  EXPECT_EQ(problem, "a Y4U field is 4 bytes long, not 5");

  // The second argument is the current year. Zero gives 1900, 80 and 100 count back from 2027 to
  // 1947 and 1927, and 1000 and 3000 are themselves start years. The values just past the two
  // ranges, 101 and 3001, are refused.
  EXPECT_EQ(CenturyStart(0, 2027), 1900);
  EXPECT_EQ(CenturyStart(80, 2027), 1947);
  EXPECT_EQ(CenturyStart(100, 2027), 1927);
  EXPECT_EQ(CenturyStart(1000, 2027), 1000);
  EXPECT_EQ(CenturyStart(3000, 2027), 3000);
  EXPECT_FALSE(CenturyStart(101, 2027));
  EXPECT_FALSE(CenturyStart(3001, 2027));
  // The window is the hundred years from its start, so a two-digit year has exactly one place in
  // it: from 1947 on, 47 is 1947 itself and 46 is the last year, 2046.
  EXPECT_EQ(WindowedYear(47, 1947), 1947);
  EXPECT_EQ(WindowedYear(46, 1947), 2046);
  EXPECT_EQ(WindowedYear(0, 2000), 2000);
  EXPECT_EQ(WindowedYear(99, 2000), 2099);

  // binary zeros, blanks, zeros, dates, nines, binary ones
  const DateKey order[] = {{DateKey::BinaryZeros, 0, 0}, {DateKey::Blanks, 0, 0},
                           {DateKey::Zeros, 0, 0},       {DateKey::Date, 1900, 101},
                           {DateKey::Date, 1900, 102},   {DateKey::Date, 2099, 1},
                           {DateKey::Nines, 0, 0},       {DateKey::BinaryOnes, 0, 0}};
  // Compares neighbours both ways, so a result that has the same sign in both directions fails.
  // The pair 1900/102 and 2099/1 shows that the year decides before the rest does. The bound i + 1
  // keeps the second index inside the array.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    EXPECT_LT(order[i].Compare(order[i + 1]), 0) << i;
    EXPECT_GT(order[i + 1].Compare(order[i]), 0) << i;
    EXPECT_EQ(order[i].Compare(order[i]), 0) << i;
  }
}

// Parses the statements as one source and tests the record against their condition. They must
// contain an INCLUDE, because job.select is dereferenced, and the condition is made for exactly
// the record's length.
bool Matches(const std::string& statements, const std::string& record) {
  const JobStatements job = ParseStatements({{"control", statements}});
  return RecordCondition(job.select->condition, record.size(), "the input record")
      .Matches(Bytes(record));
}

TEST(DateFormatTest, ConditionsCompareDatesInTheWindow) {
  // "Now" is read once per process; the records of the date constants are made from it.
  const CalendarTime now = JobNow();
  // Writes a date as yyyymmdd or yymmdd, or without the day as yyyymm or yymm. Zero filling
  // matters: March must be 03 for the digits to line up with the field.
  const auto digits = [](const CalendarTime& t, bool fourDigitYear, bool day) {
    return ZeroFilled(fourDigitYear ? t.year : t.year % 100, fourDigitYear ? 4 : 2) +
           ZeroFilled(t.month, 2) + (day ? ZeroFilled(t.day, 2) : "");
  };
  const std::string today = digits(now, true, true);
  // Offsets on DATE1 count days, so the record is made with AddDays.
  const std::string threeDaysAgo = digits(AddDays(now, -3), false, true);
  // Offsets on DATE2 count months, so +12 is matched by the same month a year later, and the
  // record has no day.
  const std::string yearOn = digits(AddMonths(now, 12), false, false);
  const struct {
    std::string statements;
    std::string record;
    bool matches;
    const char* why;
  } cases[] = {
      {"INCLUDE COND=(1,6,Y2T,GT,Y'991231')", "000101", false, "1900 without a window"},
      {"OPTION CENTWIN=1950\nINCLUDE COND=(1,6,Y2T,GT,Y'991231')", "000101", true, "2000 with one"},
      {"INCLUDE COND=(1,6,Y2T,GT,Y'991231')\nOPTION CENTWIN=1950", "000101", true,
       "the window applies to the whole job, given after the condition too"},
      {"INCLUDE COND=(1,6,Y2T,LT,Y'000101')", "000000", true, "zeros before every date"},
      {"INCLUDE COND=(1,6,Y2T,EQ,Y'000000')", "000000", true, "and equal to the zeros constant"},
      {"INCLUDE COND=(1,6,Y2T,GT,Y'991231')", "999999", true, "nines after every date"},
      {"OPTION CENTWIN=1950\nINCLUDE COND=(1,6,Y2T,EQ,7,6,Y2W)", "991231123199", true,
       "yymmdd equals the same mmddyy"},
      {"OPTION CENTWIN=1950\nINCLUDE COND=(1,2,Y2C,LT,3,2,Y2Z)", "9900", true, "1999 before 2000"},
      {"INCLUDE COND=(1,8,Y4T,GE,Y'20240229')", "20240301", true, "four-digit years"},
      {"INCLUDE COND=(1,8,Y4T,EQ,Y'DATE1')", today, true, "Y'DATE1' with a four-digit year field"},
      {"OPTION CENTWIN=1950\nINCLUDE COND=(1,6,Y2T,EQ,Y'DATE1'-3)", threeDaysAgo, true,
       "Y'DATE1'-3 as yymmdd"},
      {"OPTION CENTWIN=1950\nINCLUDE COND=(1,4,Y2T,EQ,Y'DATE2'+12)", yearOn, true,
       "Y'DATE2'+12: a year of months on"},
      {"INCLUDE COND=(1,8,CH,EQ,DATE1)", today, true, "DATE1 as characters"},
  };
  // The first two cases differ in the window alone: 000101 is January 1, 1900 by default and so
  // before 1999-12-31, but with CENTWIN=1950 it is in 2000 and after it.
  for (const auto& c : cases) EXPECT_EQ(Matches(c.statements, c.record), c.matches) << c.why;
  // A field that holds neither a date nor an indicator raises an error; the condition does not
  // just come out false.
  EXPECT_THROW(Matches("INCLUDE COND=(1,6,Y2T,EQ,Y'991231')", "99AB31"), BadFieldError);
}

// Parses, converts to the page, builds and applies, returning one output for each record. The
// statements must contain an OUTREC, and the records must have the length of the first, for which
// the build is made.
std::vector<std::string> Built(const std::string& statements,
                               const std::vector<std::string>& records,
                               const TextEncoding& text = TextEncoding::Ascii()) {
  const JobStatements job = InCharset(ParseStatements({{"control", statements}}), text);
  const RecordBuild build(*job.outrec, records[0].size(), "the record", text);
  std::vector<std::string> out;
  for (const std::string& record : records) {
    std::string built(build.outputLength(), '?');
    build.Apply(Bytes(record), reinterpret_cast<uint8_t*>(built.data()));
    out.push_back(built);
  }
  return out;
}

TEST(DateFormatTest, ConversionsWriteTheDialectsForms) {
  const struct {
    const char* statements;
    std::vector<std::string> records;
    // One result for each entry of records, in the same order.
    std::vector<std::string> built;
    const char* why;
  } cases[] = {
      {"OUTREC BUILD=(1,8,Y4W,TOJUL=Y4T(/))",
       {"03212009", "12302008"},
       {"2009/080", "2008/365"},
       "mmddyyyy to yyyy/ddd, a leap year's last day"},
      {"OUTREC BUILD=(1,7,Y4T,TOGREG=Y4W(-))",
       {"2024060", "2023060"},
       {"02-29-2024", "03-01-2023"},
       "day 60 in a leap year and in another"},
      {"OPTION CENTWIN=1950\nOUTREC BUILD=(1,6,Y2T,TOGREG=Y4T)",
       {"491231", "500101"},
       {"20491231", "19500101"},
       "the window widens two-digit years"},
      {"OUTREC BUILD=(1,8,Y4T,TOJUL=Y4U,1,8,Y4T,TOGREG=Y2V)",
       {"20240229"},
       {"\x20\x24\x06\x0c\x02\x40\x22\x9c"},
       "packed: P'yyyyddd' and P'yymmdd', sign C"},
      {"OUTREC BUILD=(1,8,Y4T,WEEKDAY=CHAR3,1,8,Y4T,WEEKDAY=CHAR9,1,8,Y4T,WEEKDAY=DIGIT1)",
       {"20270103", "20270106"},
       {"SUNSUNDAY   1", "WEDWEDNESDAY4"},
       "week days from Sunday"},
      {"OUTREC BUILD=(1,8,Y4T,DT=(DM4.),1,8,Y4T,DTNS=(YMD))",
       {"20270103"},
       {"03.01.2027270103"},
       "DT= and DTNS= orders"},
      {"OUTREC BUILD=(1,6,Y2T,TOGREG=Y4T(/),1,6,Y2T,WEEKDAY=CHAR3,1,6,Y2T,TOJUL=Y2U)",
       {"000000", "999999", "      ", std::string(6, '\0')},
       {std::string("0000/00/00000\0\0\x0c", 16), "9999/99/99999\x99\x99\x9c", std::string(16, ' '),
        std::string(16, '\0')},
       "indicators stay indicators"},
      {"OPTION CENTWIN=1996\nOUTREC BUILD=(1,6,Y2T,3,4,Y2W,1,2,Y2S)",
       {"960512", "000628", "      "},
       {"19960512"
        "052012"
        "1996",
        "20000628"
        "062028"
        "2000",
        std::string(18, ' ')},
       "p,m,Y2x alone widens the year; Y2S repeats a blank first byte"},
  };
  // Traced: 03212009 is day 31 + 28 + 21 = 80 of 2009, hence 2009/080. With CENTWIN=1996 the
  // record 960512 gives 19960512 for 1,6,Y2T; then 3,4,Y2W reads 0512 as month 05 and year 12,
  // giving 052012; and 1,2,Y2S gives 1996. WEEKDAY=CHAR9 fills SUNDAY with three blanks to nine
  // characters.
  for (const auto& c : cases) EXPECT_EQ(Built(c.statements, c.records), c.built) << c.why;

  // EBCDIC: digits, separators and names in the page
  const TextEncoding& ebcdic = *TextEncoding::Named("ebcdic");
  // The record is 20270103 in EBCDIC digits; the result is 01/03/2027 with 0x61 as the slash,
  // followed by SUN.
  EXPECT_EQ(Built("OUTREC BUILD=(1,8,Y4T,TOGREG=Y4W(/),1,8,Y4T,WEEKDAY=CHAR3)",
                  {"\xf2\xf0\xf2\xf7\xf0\xf1\xf0\xf3"}, ebcdic),
            std::vector<std::string>{"\xf0\xf1\x61\xf0\xf3\x61\xf2\xf0\xf2\xf7\xe2\xe4\xd5"});
  // 2023 is no leap year, so February 29 has no day of the year to convert to, and the record is
  // refused with an error.
  EXPECT_THROW(Built("OUTREC BUILD=(1,8,Y4T,TOJUL=Y4T)", {"20230229"}), BadFieldError);
}

}  // namespace
}  // namespace fixrec::batch
