/*
 * Reads edit box text as a number in three steps: outer blanks and tabs are cut, at most one
 * leading sign is taken off, and what remains must be digits within a limit. Both parsers share
 * ParseDigits and differ just in the signs they take and the limit they pass.
 */
#include "app/core/box_number.h"

#include <limits>

namespace fixrec {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view blanks = " \t";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Magnitude of a run of decimal digits, or nothing when the run is empty, holds another
// character or exceeds limit.
std::optional<uint64_t> ParseDigits(std::string_view digits, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after each digit keeps value within limit before the next multiplication, so the
    // 64-bit sum cannot wrap however long the text is.
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<uint32_t> ParseUnsignedBox(std::string_view text) {
  std::string_view number = TrimBlanks(text);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  const auto value = ParseDigits(number, std::numeric_limits<uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<int32_t> ParseSignedBox(std::string_view text) {
  std::string_view number = TrimBlanks(text);
  bool negative = false;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not. The
  // negation below is done in 64 bits because that magnitude does not fit int32_t.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  const auto magnitude = ParseDigits(number, limit);
  if (!magnitude) return std::nullopt;
  const int64_t value =
      negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
  return static_cast<int32_t>(value);
}

}  // namespace fixrec
