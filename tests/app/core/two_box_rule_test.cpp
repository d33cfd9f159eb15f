/*
 * Presses OK on two number boxes through PressTwoBoxOk and compares the messages, the held numbers
 * and the box texts with a table. Each case starts afresh from the same held numbers, which lie
 * inside both ranges. The call changes numbers and texts in place, so the test looks at the same
 * variables afterwards.
 */
#include "app/core/two_box_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixrec {
namespace {

// Rules unlike either dialog's, so that every outcome below comes from the parameters.
constexpr NumberBoxRule SmallUnsigned{true, 5, 7, "first out of range"};
constexpr NumberBoxRule SignedAroundZero{false, -2, 2, "second out of range"};

struct TwoBoxCase {
  const char* firstText;
  const char* secondText;
  bool closes;
  int32_t first;   // held afterwards
  int32_t second;  // held afterwards
  std::vector<std::string> messages;
  const char* reason;
};

// Every case starts from held values 6 and 0.
TEST(TwoBoxRule, ReadsChecksAndRestoresByItsParameters) {
  // A refused first box keeps the second from being taken: after "-5" and "1" the second stays 0,
  // while after "8" and "1" it becomes 1. With "9" and "x" the refusal of "x" comes first, then 9
  // fails the range 5 to 7 and the first goes back to 6.
  const TwoBoxCase cases[] = {
      {"7", "-2", true, 7, -2, {}, "both at the edge of their range"},
      {"8", "1", false, 6, 1, {"first out of range"}, "first range from its rule"},
      {"5", "-3", false, 5, 0, {"second out of range"}, "second range from its rule"},
      {"-5", "1", false, 6, 0, {"正の整数を入力してください。"}, "the unsigned prompt"},
      {"5", "x", false, 5, 0, {"整数を入力してください。"}, "the signed prompt"},
      {"9",
       "x",
       false,
       6,
       0,
       {"整数を入力してください。", "first out of range"},
       "a refusal, then the range check of the value read"},
  };
  for (const TwoBoxCase& c : cases) {
    int32_t first = 6;
    int32_t second = 0;
    std::string firstText = c.firstText;
    std::string secondText = c.secondText;
    const TwoBoxOk ok =
        PressTwoBoxOk({first, firstText}, SmallUnsigned, {second, secondText}, SignedAroundZero);
    std::vector<std::string> texts;
    for (const DialogMessage& message : ok.messages) {
      texts.push_back(message.text);
      EXPECT_EQ(message.caption, "") << c.reason;
    }
    EXPECT_EQ(ok.closes, c.closes) << c.reason;
    EXPECT_EQ(texts, c.messages) << c.reason;
    EXPECT_EQ(first, c.first) << c.reason;
    EXPECT_EQ(second, c.second) << c.reason;
    // When the dialog stays open, both boxes must show the held numbers again, whatever was typed.
    if (!c.closes) {
      EXPECT_EQ(firstText, std::to_string(c.first)) << c.reason;
      EXPECT_EQ(secondText, std::to_string(c.second)) << c.reason;
    }
  }
}

}  // namespace
}  // namespace fixrec
