/*
 * Checks one press of OK in the dialog for record count and duplicate percentage.
 * PressRecordCountOk reads the count first, then the percentage, and then tests both ranges. It
 * either closes with a packed choice or stays open with messages, putting the held numbers back
 * into the boxes. The messages are compared in order, so the sequence of these steps is fixed as
 * well.
 */
#include "app/core/record_count_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixrec {
namespace {

// The two prompts answer text that cannot be read as a number, the two range messages a number
// that was read but is not allowed.
const DialogMessage CountPrompt{"正の整数を入力してください。", ""};
const DialogMessage PercentPrompt{"整数を入力してください。", ""};
const DialogMessage CountRange{"200000 以上又は 0 以下のレコード数は指定できません！", ""};
const DialogMessage PercentRange{"一致するキーが何％は、０～１００の値を指定して下さい！", ""};

struct PressCase {
  const char* name;
  std::string countText;
  std::string percentText;
  // Decides which half of the checks below applies to the row.
  bool closes;
  int32_t count;    // the choice's count when closing, else the held count afterwards
  int32_t percent;  // likewise
  std::vector<DialogMessage> messages;
};

// Every case starts from held values 10000 and 20.
TEST(RecordCountOkTest, OnePressOfOk) {
  // The rows around 32 bits show the two stages: 4294967295 can still be read and fails the range,
  // while 4294967296 cannot be read at all. In the row with "0" and "50" the count falls back to
  // 10000 but the percentage 50 is kept.
  const PressCase cases[] = {
      {"largest count", "199999", "20", true, 199999, 20, {}},
      {"smallest count, no copies", "1", "0", true, 1, 0, {}},
      {"blanks and tabs around, signs", " \t+42\t ", " -0 ", true, 42, 0, {}},
      {"all copies", "5", "+100", true, 5, 100, {}},
      {"count too large", "200000", "20", false, 10000, 20, {CountRange}},
      {"count zero", "0", "50", false, 10000, 50, {CountRange}},
      {"count above 32 bits", "4294967296", "20", false, 10000, 20, {CountPrompt}},
      {"largest unsigned count", "4294967295", "20", false, 10000, 20, {CountRange}},
      {"minus count", "-5", "20", false, 10000, 20, {CountPrompt}},
      {"empty count", "", "20", false, 10000, 20, {CountPrompt}},
      {"blank count", "  ", "20", false, 10000, 20, {CountPrompt}},
      {"refused count leaves the percentage unread", "x", "500", false, 10000, 20, {CountPrompt}},
      {"percentage too large", "300", "101", false, 300, 20, {PercentRange}},
      {"negative percentage", "300", "-1", false, 300, 20, {PercentRange}},
      {"both out of range", "0", "101", false, 10000, 20, {CountRange, PercentRange}},
      {"refused percentage keeps the read count", "500", "1 0", false, 500, 20, {PercentPrompt}},
      {"refused percentage and count out of range",
       "0",
       "abc",
       false,
       10000,
       20,
       {PercentPrompt, CountRange}},
      {"percentage beyond 32 bits", "7", "2147483648", false, 7, 20, {PercentPrompt}},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New fields for each row, since a press changes them.
    RecordCountFields fields{10000, 20, c.countText, c.percentText};
    const RecordCountOk result = PressRecordCountOk(fields);
    EXPECT_EQ(result.closes, c.closes);
    EXPECT_EQ(result.messages, c.messages);
    if (c.closes) {
      // The percentage lies above the lower 24 bits, which hold the count: 20 and 199999 give 20 *
      // 16777216 + 199999 = 335744319.
      EXPECT_EQ(result.choice, c.percent * (1 << 24) + c.count);
      EXPECT_EQ(CountChoiceRecordCount(result.choice), c.count);
      EXPECT_EQ(CountChoiceDuplicatePercent(result.choice), c.percent);
    } else {
      EXPECT_EQ(fields.recordCount, c.count);
      EXPECT_EQ(fields.duplicatePercent, c.percent);
      // The boxes must show what is held, not what was typed.
      EXPECT_EQ(fields.countText, std::to_string(c.count));
      EXPECT_EQ(fields.percentText, std::to_string(c.percent));
    }
  }
}

TEST(RecordCountOkTest, OpensWithTheStateValues) {
  DemoState state;
  ResetDemoState(state);
  const RecordCountFields fields = OpenRecordCountFields(state);
  EXPECT_EQ(fields.countText, "10000");
  EXPECT_EQ(fields.percentText, "20");
}

}  // namespace
}  // namespace fixrec
