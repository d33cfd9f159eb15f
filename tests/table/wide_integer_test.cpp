/*
 * Checks integers of arbitrary byte width, stored least significant byte first: their decimal
 * text, division by a small number, negation, and the zero and sign tests. The formatted text is
 * right-aligned with blanks and ends in a zero byte, so a buffer of 12 shows 11 characters. Worked
 * examples cover the edges of buffer and width, while random values of up to 15 bytes are compared
 * with the compiler's 128-bit arithmetic through ToInt128 and Decimal.
 */
#include "table/wide_integer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace fixrec {
namespace {

using Bytes = std::vector<uint8_t>;

// Fills the buffer with '#' first, so a place the formatter leaves unwritten shows up in the
// compared text. bufLen must be at least 1, because back() needs a last character; that one must
// be the zero byte and is cut off.
std::string Unsigned(const Bytes& value, int32_t bufLen) {
  std::string buf(static_cast<size_t>(bufLen), '#');
  EXPECT_EQ(
      FormatWideUnsigned(buf.data(), bufLen, value.data(), static_cast<int32_t>(value.size())), 1);
  EXPECT_EQ(buf.back(), '\0');
  return buf.substr(0, buf.size() - 1);
}

std::string Signed(const Bytes& value, int32_t bufLen) {
  std::string buf(static_cast<size_t>(bufLen), '#');
  EXPECT_EQ(FormatWideSigned(buf.data(), bufLen, value.data(), static_cast<int32_t>(value.size())),
            1);
  EXPECT_EQ(buf.back(), '\0');
  return buf.substr(0, buf.size() - 1);
}

std::string RightAligned(const std::string& text, size_t width) {
  // The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
  // count of blanks.
  return std::string(width - text.size(), ' ') + text;
}

struct FormatCase {
  const char* name;
  Bytes value;  // least significant byte first
  int32_t bufLen;
  std::string unsignedText;
  std::string signedText;
};

TEST(FormatWideTest, Examples) {
  const FormatCase cases[] = {
      {"four bytes all ones", {0xFF, 0xFF, 0xFF, 0xFF}, 12, " 4294967295", "         -1"},
      {"smallest 3-byte value", {0x00, 0x00, 0x80}, 12, "    8388608", "   -8388608"},
      {"3-byte minus one", {0xFF, 0xFF, 0xFF}, 12, "   16777215", "         -1"},
      {"zero", {0, 0, 0}, 12, "          0", "          0"},
      {"zero in a buffer of 2", {0}, 2, "0", "0"},
      {"one byte", {0x80}, 5, " 128", "-128"},
      {"billion has inner zeros", {0x00, 0xCA, 0x9A, 0x3B}, 12, " 1000000000", " 1000000000"},
      // -1234 is 0xFB2E: four digits fill a buffer of 5, leaving no room for the sign.
      {"sign dropped when digits fill the buffer", {0x2E, 0xFB}, 5, "4302", "1234"},
      {"sign fits one wider", {0x2E, 0xFB}, 6, "64302", "-1234"},
      {"only the lowest digits when too narrow", {0x2E, 0xFB}, 3, "02", "34"},
      {"buffer of one gets the zero byte only", {0x2E, 0xFB}, 1, "", ""},
  };
  // Both formatters get the same bytes. {0x2E, 0xFB} is 0xFB2E, which is 64302 unsigned and 64302
  // - 65536 = -1234 signed.
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Unsigned(c.value, c.bufLen), c.unsignedText);
    EXPECT_EQ(Signed(c.value, c.bufLen), c.signedText);
  }
}

TEST(FormatWideTest, LongestListingValuesFitTheirBuffers) {
  Bytes smallestSin23(23, 0x00);
  // Byte 22 is the most significant of the 23, and its top bit is bit 22 * 8 + 7 = 183. The number
  // has 56 digits, so with the sign it fits the 63 places.
  smallestSin23[22] = 0x80;  // -2^183
  EXPECT_EQ(Signed(smallestSin23, 64),
            RightAligned("-12259964326927110866866776217202473468949912977468817408", 63));
  const Bytes largestUsin31(31, 0xFF);  // 2^248 - 1
  EXPECT_EQ(Unsigned(largestUsin31, 96),
            RightAligned("4523128485832663883733241601901871400518358776001584532791311875309"
                         "10662655",
                         95));
}

TEST(FormatWideTest, InputIsNotChanged) {
  // 0x80 in the top byte makes the value negative, so the signed formatter needs its magnitude. It
  // must get that without writing to the argument, unlike WideNegate and WideDivideSmall, which
  // leave their result there.
  Bytes value(23, 0x80);
  const Bytes before = value;
  char buf[64];
  FormatWideSigned(buf, sizeof buf, value.data(), 23);
  FormatWideUnsigned(buf, sizeof buf, value.data(), 23);
  EXPECT_EQ(value, before);
}

TEST(FormatWideTest, BufferBelowOneIsLeftAlone) {
  char buf[2] = {'#', '#'};
  const uint8_t value = 5;
  EXPECT_EQ(FormatWideUnsigned(buf, 0, &value, 1), 1);
  EXPECT_EQ(buf[0], '#');
}

TEST(FormatWideTest, WideValuesBeyondTheStackWorkArea) {
  Bytes value(100, 0x00);
  value[0] = 7;
  EXPECT_EQ(Unsigned(value, 4), "  7");
  // All ones is -1 at any width, so 100 bytes still come down to one digit and a sign.
  Bytes minusOne(100, 0xFF);
  EXPECT_EQ(Signed(minusOne, 4), " -1");
}

// Reference values up to 15 bytes through the compiler's 128-bit integers.
unsigned __int128 ToInt128(const Bytes& value) {
  unsigned __int128 result = 0;
  // Goes from the last byte, the most significant, down to the first: {0x2E, 0xFB} gives 0xFB,
  // then 0xFB2E. Testing i before lowering it lets the unsigned index stop at 0.
  for (size_t i = value.size(); i-- > 0;) result = (result << 8) | value[i];
  return result;
}

std::string Decimal(unsigned __int128 value) {
  std::string digits;
  // The body runs once even for 0, which gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

TEST(FormatWideTest, AgreesWithBuiltInArithmetic) {
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    const size_t n = 1 + random() % 15;
    Bytes value(n);
    for (uint8_t& byte : value) byte = static_cast<uint8_t>(random());
    // Runs of zero bytes make zero digit groups in the middle of a number.
    if (round % 3 == 0) std::fill(value.begin(), value.begin() + static_cast<long>(n / 2), 0);
    const unsigned __int128 magnitude = ToInt128(value);
    const std::string plain = Decimal(magnitude);
    const bool negative = (value.back() & 0x80) != 0;
    // Two to the power of 8 * n, from which the magnitude of a negative value follows: for two
    // bytes 65536 - 64302 = 1234. With n at most 15 it is at most 2^120 and fits 128 bits.
    const unsigned __int128 modulus = static_cast<unsigned __int128>(1) << (8 * n - 1) << 1;
    const std::string negated = Decimal(modulus - magnitude);
    EXPECT_EQ(Unsigned(value, 48), RightAligned(plain, 47));
    EXPECT_EQ(Signed(value, 48), RightAligned(negative ? "-" + negated : plain, 47));
  }
}

TEST(WideDivideSmallTest, AgreesWithBuiltInArithmetic) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const size_t n = 1 + random() % 15;
    Bytes value(n);
    for (uint8_t& byte : value) byte = static_cast<uint8_t>(random());
    // A quarter of the rounds use the largest int32_t. Its remainders come close to 2^31, which
    // leaves no room in 32 bits to append the next byte in a long division.
    const int32_t divisor = round % 4 == 0 ? 2147483647 : static_cast<int32_t>(1 + random() % 1000);
    // Taken before the call, because the quotient replaces the value in place.
    const unsigned __int128 before = ToInt128(value);
    int32_t remainder = -1;
    ASSERT_EQ(WideDivideSmall(value.data(), static_cast<int32_t>(n), &remainder, divisor), 1);
    EXPECT_EQ(ToInt128(value), before / static_cast<unsigned>(divisor));
    EXPECT_EQ(remainder, static_cast<int32_t>(before % static_cast<unsigned>(divisor)));
  }
}

TEST(WideDivideSmallTest, RefusesADivisorBelowOne) {
  Bytes value{1, 2, 3};
  int32_t remainder = 9;
  EXPECT_EQ(WideDivideSmall(value.data(), 3, &remainder, 0), 0);
  EXPECT_EQ(value, (Bytes{1, 2, 3}));
  EXPECT_EQ(remainder, 9);
}

TEST(WideNegateTest, TwosComplementModuloTheWidth) {
  const struct {
    Bytes value, negated;
  } cases[] = {
      {{0x00, 0x00}, {0x00, 0x00}},
      {{0x01, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}},
      {{0x80}, {0x80}},
      {{0x00, 0x00, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x00, 0xFF}},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, {0x01, 0x00, 0x00, 0x00, 0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    Bytes value = c.value;
    EXPECT_EQ(WideNegate(value.data(), static_cast<int32_t>(value.size())), 1);
    EXPECT_EQ(value, c.negated);
  }
}

TEST(WidePredicatesTest, ZeroAndSign) {
  const Bytes zero(7, 0);
  Bytes high(7, 0);
  high[6] = 0x80;
  Bytes low(7, 0);
  low[0] = 1;
  EXPECT_EQ(WideIsZero(zero.data(), 7), 1);
  EXPECT_EQ(WideIsZero(high.data(), 7), 0);
  EXPECT_EQ(WideIsZero(low.data(), 7), 0);
  // The result is -1 for negative and 1 otherwise, zero included. Both are true as a condition, so
  // callers have to compare the number.
  EXPECT_EQ(WideIsNegative(high.data(), 7), -1);
  EXPECT_EQ(WideIsNegative(low.data(), 7), 1);
  EXPECT_EQ(WideIsNegative(zero.data(), 7), 1);
}

}  // namespace
}  // namespace fixrec
