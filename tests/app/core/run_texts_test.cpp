/*
 * Checks the exact wording, padding and number handling of the run texts.
 */
#include "app/core/run_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace fixrec {
namespace {

// From 60 seconds on the text splits into minutes and seconds, but never into hours: 3725 gives 62
// minutes and 5 seconds.
TEST(RunTexts, EstimateQuestion) {
  const struct {
    int32_t seconds;
    const char* question;
  } cases[] = {
      {1, "           1 秒くらいかかります\n実行しますか？\n"},
      {59, "          59 秒くらいかかります\n実行しますか？\n"},
      {60, "           1 分            0 秒くらいかかります\n実行しますか？\n"},
      {61, "           1 分            1 秒くらいかかります\n実行しますか？\n"},
      {3725, "          62 分            5 秒くらいかかります\n実行しますか？\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(EstimateQuestion(c.seconds), c.question) << c.seconds;
}

TEST(RunTexts, NumbersShowTheirLow32Bits) {
  // 4294967296 is 2 to the power 32, so the sum keeps just 7 in its low 32 bits, padded to eight
  // places.
  EXPECT_EQ(MillisecondsText("計　　　：", 4294967296ull + 7), "計　　　：       7 ms(ミリ秒)\n");
  EXPECT_EQ(MillisecondsText("時間：", 12345678), "時間：12345678 ms(ミリ秒)\n");
  EXPECT_EQ(MatchCountText(199999), "レコードのキーが 199999 件一致しました！\n");
}

}  // namespace
}  // namespace fixrec
