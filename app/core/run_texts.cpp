/*
 * Builds the number-bearing texts of the timed runs, padding times to a fixed width.
 */
#include "app/core/run_texts.h"

#include <cstdio>

namespace fixrec {
namespace {

constexpr std::string_view QuestionTail = " 秒くらいかかります\n実行しますか？\n";
constexpr std::string_view MinutesSeparator = " 分 ";

}  // namespace

std::string RightAligned(int32_t value, int width) {
  // Room for the widths 8 and 12 used here; snprintf would cut off a longer text.
  char text[32];
  std::snprintf(text, sizeof text, "%*d", width, static_cast<int>(value));
  return text;
}

std::string EstimateQuestion(int32_t seconds) {
  // 59 stays in seconds alone, while 125 becomes 2 minutes and 5 seconds.
  if (seconds < 60) return RightAligned(seconds, 12) + std::string(QuestionTail);
  return RightAligned(seconds / 60, 12) + std::string(MinutesSeparator) +
         RightAligned(seconds % 60, 12) + std::string(QuestionTail);
}

std::string MillisecondsText(std::string_view prefix, uint64_t milliseconds) {
  // The cast keeps 32 bits, so 2147483648 ms would show as a negative number.
  return std::string(prefix) + RightAligned(static_cast<int32_t>(milliseconds), 8) +
         " ms(ミリ秒)\n";
}

std::string MatchCountText(int32_t matches) {
  return "レコードのキーが " + std::to_string(matches) + " 件一致しました！\n";
}

}  // namespace fixrec
