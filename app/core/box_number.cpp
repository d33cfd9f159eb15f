#include "app/core/box_number.h"

#include <limits>
#include <string>

namespace fixrec {
namespace {

// The text with full-width digits (U+FF10 .. U+FF19) and minus signs (U+FF0D, U+2212), as an
// input method types them, replaced by their ASCII forms; every other byte stays as it is.
std::string WithAsciiDigits(std::string_view text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.size() >= 3 && rest.substr(0, 2) == "\xEF\xBC") {
      const auto last = static_cast<unsigned char>(rest[2]);
      if (last >= 0x90 && last <= 0x99) {
        ascii += static_cast<char>('0' + (last - 0x90));
        i += 2;
        continue;
      }
      if (last == 0x8D) {
        ascii += '-';
        i += 2;
        continue;
      }
    }
    if (rest.substr(0, 3) == "\xE2\x88\x92") {
      ascii += '-';
      i += 2;
      continue;
    }
    ascii += text[i];
  }
  return ascii;
}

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
  const std::string ascii = WithAsciiDigits(text);
  std::string_view number = TrimBlanks(ascii);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  const auto value = ParseDigits(number, std::numeric_limits<uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<int32_t> ParseSignedBox(std::string_view text) {
  const std::string ascii = WithAsciiDigits(text);
  std::string_view number = TrimBlanks(ascii);
  bool negative = false;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  const auto magnitude = ParseDigits(number, limit);
  if (!magnitude) return std::nullopt;
  const int64_t value =
      negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
  return static_cast<int32_t>(value);
}

}  // namespace fixrec
