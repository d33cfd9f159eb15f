/*
 * Checks that ParseSignedBox reads both ends of the 32-bit signed range and gives no value one
 * below it, for a lone minus or for trailing characters.
 */
#include "app/core/box_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fixrec {
namespace {

TEST(BoxNumberTest, SignedBoxTakesTheWholeSignedRange) {
  EXPECT_EQ(ParseSignedBox("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseSignedBox("2147483647"), INT32_MAX);
  EXPECT_FALSE(ParseSignedBox("-2147483649"));
  EXPECT_FALSE(ParseSignedBox("-"));
  EXPECT_FALSE(ParseSignedBox("12a"));
  EXPECT_FALSE(ParseSignedBox("1\n"));
  // Leading zeros do not make the number octal.
  EXPECT_EQ(ParseUnsignedBox("007"), 7u);
}

}  // namespace
}  // namespace fixrec
