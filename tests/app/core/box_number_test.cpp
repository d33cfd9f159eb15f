/*
 * Checks how the text of a number box becomes an optional 32-bit value, signed or unsigned. An
 * empty optional stands for a refused text. The first test covers the signed limits and malformed
 * ASCII text; the second runs one table of mostly full-width texts through both parsers, so each
 * row states what either box makes of the same input.
 */
#include "app/core/box_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace fixrec {
namespace {

TEST(BoxNumberTest, SignedBoxTakesTheWholeSignedRange) {
  EXPECT_EQ(ParseSignedBox("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseSignedBox("2147483647"), INT32_MAX);
  // One below INT32_MIN must be refused, not wrapped round or clamped to the limit.
  EXPECT_FALSE(ParseSignedBox("-2147483649"));
  EXPECT_FALSE(ParseSignedBox("-"));
  EXPECT_FALSE(ParseSignedBox("12a"));
  // A trailing line feed spoils the number, although the table below accepts ASCII blanks around
  // one.
  EXPECT_FALSE(ParseSignedBox("1\n"));
  EXPECT_EQ(ParseUnsignedBox("007"), 7u);
}

// What a Japanese input method types: full-width digits and minus signs read as their ASCII
// forms; every other full-width character, and a sign where none is allowed, is refused.
TEST(BoxNumberTest, FullWidthDigitsAreDigits) {
  struct Case {
    const char* text;
    std::optional<int32_t> signedValue;
    std::optional<uint32_t> unsignedValue;
    const char* reason;
  };
  const Case cases[] = {
      {"１０００", 1000, 1000u, "full-width digits"},
      {"1０0", 100, 100u, "both widths mixed"},
      {" ４２ ", 42, 42u, "ASCII blanks around"},
      {"－５", -5, std::nullopt, "full-width hyphen-minus"},
      {"−５", -5, std::nullopt, "minus sign"},
      {"－２１４７４８３６４８", INT32_MIN, std::nullopt, "full-width signed limit"},
      {"４２９４９６７２９５", std::nullopt, 4294967295u, "full-width unsigned limit"},
      {"＋５", std::nullopt, std::nullopt, "full-width plus is no sign here"},
      {"　５", std::nullopt, std::nullopt, "ideographic space is no blank here"},
      {"５Ａ", std::nullopt, std::nullopt, "full-width letter"},
      {"\xEF\xBC", std::nullopt, std::nullopt, "a cut full-width character"},
  };
  for (const Case& c : cases) {
    // Comparing with nullopt demands a refusal: 4294967295 must fail as signed and pass as
    // unsigned.
    EXPECT_EQ(ParseSignedBox(c.text), c.signedValue) << c.reason;
    EXPECT_EQ(ParseUnsignedBox(c.text), c.unsignedValue) << c.reason;
  }
}

}  // namespace
}  // namespace fixrec
