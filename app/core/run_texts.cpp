#include "app/core/run_texts.h"

#include <charconv>
#include <cstdio>

namespace fixrec {
namespace {

constexpr std::string_view QuestionTail = " 秒くらいかかります\n実行しますか？\n";
constexpr std::string_view MinutesSeparator = " 分 ";

// The number in a right-aligned field: blanks, then an optionally signed run of digits.
std::optional<int64_t> ReadField(std::string_view field) {
  const size_t start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  field.remove_prefix(start);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string RightAligned(int32_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*d", width, static_cast<int>(value));
  return text;
}

std::string EstimateQuestion(int32_t seconds) {
  if (seconds < 60) return RightAligned(seconds, 12) + std::string(QuestionTail);
  return RightAligned(seconds / 60, 12) + std::string(MinutesSeparator) +
         RightAligned(seconds % 60, 12) + std::string(QuestionTail);
}

std::optional<int64_t> EstimateQuestionSeconds(std::string_view question) {
  if (!question.ends_with(QuestionTail)) return std::nullopt;
  question.remove_suffix(QuestionTail.size());
  const size_t separator = question.find(MinutesSeparator);
  if (separator == std::string_view::npos) return ReadField(question);
  const auto minutes = ReadField(question.substr(0, separator));
  const auto seconds = ReadField(question.substr(separator + MinutesSeparator.size()));
  if (!minutes || !seconds) return std::nullopt;
  return *minutes * 60 + *seconds;
}

std::string MillisecondsText(std::string_view prefix, uint64_t milliseconds) {
  return std::string(prefix) + RightAligned(static_cast<int32_t>(milliseconds), 8) +
         " ms(ミリ秒)\n";
}

std::string MatchCountText(int32_t matches) {
  return "レコードのキーが " + std::to_string(matches) + " 件一致しました！\n";
}

}  // namespace fixrec
