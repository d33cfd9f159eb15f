/*
 * Checks the rules behind the OK buttons of three dialogs without opening a window. Each Press
 * function takes the box contents or choices and returns the value to close with, the messages to
 * show, or both. The search key dialog also changes its fields, which hold the last accepted
 * numbers beside the text in the boxes.
 */
#include "app/core/dialog_rules.h"

#include <gtest/gtest.h>

namespace fixrec::testing {
namespace {

TEST(CompareChoiceDialog, RefusesTheSameResultTwice) {
  for (int32_t choice = 0; choice < 3; ++choice) {
    const CompareChoiceOk outcome = PressCompareChoiceOk(choice, choice);
    EXPECT_FALSE(outcome.choice.has_value());
    EXPECT_EQ(outcome.message,
              (DialogMessage{"比較の１番目と２番目は違うものを指定して下さい！", "比較選択"}));
  }
  // The second choice is multiplied by 256 and the first added: (2, 1) gives 2 + 256 = 258, and
  // (0, 2) gives 512.
  EXPECT_EQ(PressCompareChoiceOk(2, 1).choice, 2 + 256);
  EXPECT_EQ(PressCompareChoiceOk(0, 2).choice, 512);
}

// Covers all nine pairs, including the equal ones that the OK button refuses: packing itself has
// no such rule.
TEST(CompareChoiceDialog, UnpackReversesPack) {
  for (int32_t first = 0; first < 3; ++first) {
    for (int32_t second = 0; second < 3; ++second) {
      const CompareChoicePair pair = UnpackCompareChoice(PackCompareChoice(first, second));
      EXPECT_EQ(pair.first, first);
      EXPECT_EQ(pair.second, second);
    }
  }
}

struct SearchKeyCase {
  const char* count;
  const char* percent;
  // Has a value only when the dialog closes. It is then 4, the first of the numbers the dialog was
  // opened with.
  std::optional<int32_t> result;
  std::vector<std::string> messages;
  // The numbers held after the press. A box that is refused falls back to 10000 or 20, while an
  // accepted one keeps its new number even if the other box is refused.
  int32_t heldCount;
  int32_t heldPercent;
  const char* reason;
};

TEST(SearchKeyDialog, OkChecks) {
  const std::string countMessage = "200000 以上又は 0 以下のレコード数は指定できません！";
  const std::string percentMessage = "一致するキーが何％は、０～１００の値を指定して下さい！";
  const std::string prompt = "整数を入力してください。";
  const SearchKeyCase cases[] = {
      {"199999", "0", 4, {}, 199999, 0, "upper count, lower percentage"},
      {" 1 ", "100", 4, {}, 1, 100, "blanks around the numbers"},
      {"200000", "20", std::nullopt, {countMessage}, 10000, 20, "count too large"},
      {"0", "20", std::nullopt, {countMessage}, 10000, 20, "count zero"},
      {"500", "101", std::nullopt, {percentMessage}, 500, 20, "percentage too large"},
      {"500", "-1", std::nullopt, {percentMessage}, 500, 20, "percentage negative"},
      {"0", "150", std::nullopt, {countMessage, percentMessage}, 10000, 20, "both, count first"},
      {"abc",
       "150",
       std::nullopt,
       {prompt},
       10000,
       20,
       "bad count: nothing more is read, stays open"},
      {"300",
       "x",
       std::nullopt,
       {prompt},
       300,
       20,
       "bad percentage keeps its held value, stays open"},
      {"0",
       "x",
       std::nullopt,
       {prompt, countMessage},
       10000,
       20,
       "a refused box still runs the checks"},
      {"-5", "20", std::nullopt, {countMessage}, 10000, 20, "a signed count is read"},
  };
  for (const auto& c : cases) {
    // Opened afresh for each row, because the press changes the fields.
    SearchKeyFields fields = OpenSearchKeyFields({4, 10000, 20});
    EXPECT_EQ(fields.countText, "10000");
    fields.countText = c.count;
    fields.percentText = c.percent;
    const SearchKeyOk outcome = PressSearchKeyOk(fields);
    EXPECT_EQ(outcome.result, c.result) << c.reason;
    std::vector<std::string> texts;
    for (const auto& m : outcome.messages) {
      texts.push_back(m.text);
      EXPECT_EQ(m.caption, "") << c.reason;
    }
    EXPECT_EQ(texts, c.messages) << c.reason;
    EXPECT_EQ(fields.searchCount, c.heldCount) << c.reason;
    EXPECT_EQ(fields.hitPercent, c.heldPercent) << c.reason;
    // After a refusal the boxes are filled again from the held numbers, so text such as "abc" does
    // not stay on show.
    if (!outcome.result) {
      EXPECT_EQ(fields.countText, std::to_string(c.heldCount)) << "boxes show the held values";
      EXPECT_EQ(fields.percentText, std::to_string(c.heldPercent));
    }
  }
}

TEST(QuickSortOptionDialog, ParsesAnUnsignedNumber) {
  EXPECT_EQ(PressQuickSortOptionOk(" 64 ", 32).value, 64u);
  EXPECT_FALSE(PressQuickSortOptionOk("4294967295", 32).prompt.has_value());
  // A refused number still closes this dialog. The value passed in, here 40, is returned along
  // with the message.
  const QuickSortOptionOk refused = PressQuickSortOptionOk("-3", 40);
  EXPECT_EQ(refused.value, 40u) << "closes with the cutoff it opened with";
  EXPECT_EQ(refused.prompt, (DialogMessage{"正の整数を入力してください。", ""}));
  EXPECT_EQ(AcceptedPickupCutoff(9), 9);
  EXPECT_EQ(AcceptedPickupCutoff(8), std::nullopt);
  // Fits into 32 unsigned bits but not into the signed result, whose largest value is 2147483647.
  EXPECT_EQ(AcceptedPickupCutoff(3000000000u), std::nullopt);
}

}  // namespace
}  // namespace fixrec::testing
