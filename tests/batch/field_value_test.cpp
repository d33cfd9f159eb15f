// Reading and writing numeric fields: what each format accepts, its value, and the
// bytes a sum is written back as.
#include "batch/field_value.h"

#include <gtest/gtest.h>

#include <string>

namespace fixrec::batch {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

struct ReadCase {
  FieldFormat format;
  std::string bytes;
  bool valid;
  long long value;  // when valid
  const char* why;
};

TEST(FieldValueTest, ReadsIntegersOfEveryFormat) {
  const ReadCase cases[] = {
      {FieldFormat::Packed, Bytes({0x12, 0x3C}), true, 123, "positive sign C"},
      {FieldFormat::Packed, Bytes({0x12, 0x3D}), true, -123, "negative sign D"},
      {FieldFormat::Packed, Bytes({0x12, 0x3B}), true, -123, "negative sign B"},
      {FieldFormat::Packed, Bytes({0x12, 0x3F}), true, 123, "unsigned F"},
      {FieldFormat::Packed, Bytes({0x12, 0x3A}), true, 123, "positive A"},
      {FieldFormat::Packed, Bytes({0x1A, 0x3C}), false, 0, "digit nibble above 9"},
      {FieldFormat::Packed, Bytes({0x12, 0x39}), false, 0, "last nibble a digit, not a sign"},
      {FieldFormat::Zoned, "123", true, 123, "ASCII digits"},
      {FieldFormat::Zoned, Bytes({0xF1, 0xF2, 0xD3}), true, -123, "EBCDIC with D zone"},
      {FieldFormat::Zoned, Bytes({'1', '2', 0x73}), true, -123, "ASCII negative 0x7n"},
      {FieldFormat::Zoned, "12}", true, -120, "} is negative zero digit"},
      {FieldFormat::Zoned, "12J", true, -121, "J is negative 1"},
      {FieldFormat::Zoned, "12{", true, 120, "{ is positive 0"},
      {FieldFormat::Zoned, "12I", true, 129, "I is positive 9"},
      {FieldFormat::Zoned, Bytes({'1', 0x72, '3'}), false, 0, "a sign only in the last byte"},
      {FieldFormat::Zoned, "1 3", false, 0, "a blank is no digit"},
      {FieldFormat::UnsignedBe, Bytes({0x01, 0x00}), true, 256, "big-endian"},
      {FieldFormat::SignedBe, Bytes({0xFF, 0xFE}), true, -2, "big-endian two's complement"},
      {FieldFormat::UnsignedLe, Bytes({0x01, 0x00}), true, 1, "little-endian"},
      {FieldFormat::SignedLe, Bytes({0xFE, 0xFF, 0xFF}), true, -2, "3-byte little-endian"},
  };
  for (const ReadCase& c : cases) {
    const auto value =
        ReadInteger(c.format, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    ASSERT_EQ(value.has_value(), c.valid) << c.why;
    if (c.valid) {
      EXPECT_EQ(static_cast<long long>(*value), c.value) << c.why;
    }
  }
}

struct TextCase {
  std::string text;
  bool valid;
  const char* comparedWith;  // a text of equal value
  const char* why;
};

TEST(FieldValueTest, ReadsDecimalTextByValue) {
  const TextCase cases[] = {
      {"  12  ", true, "12", "blanks around"},
      {" -12.50", true, "-12.5", "trailing fraction zeros"},
      {"12.5-", true, "-12.5", "sign after the digits"},
      {"+007", true, "7", "leading zeros and plus"},
      {"     ", true, "0", "all blank is zero"},
      {"-0", true, "0", "negative zero is zero"},
      {"1 2", false, nullptr, "blank inside"},
      {"- 12", false, nullptr, "sign not touching the digits"},
      {"1.2.3", false, nullptr, "two points"},
      {"-", false, nullptr, "a sign alone"},
      {"12a", false, nullptr, "a letter"},
  };
  for (const TextCase& c : cases) {
    FieldNumber number;
    const bool valid =
        ReadNumber(FieldFormat::DecimalText, reinterpret_cast<const uint8_t*>(c.text.data()),
                   c.text.size(), number);
    ASSERT_EQ(valid, c.valid) << c.why;
    if (!valid) continue;
    const std::string other = c.comparedWith;
    FieldNumber expected;
    ASSERT_TRUE(ReadNumber(FieldFormat::DecimalText, reinterpret_cast<const uint8_t*>(other.data()),
                           other.size(), expected));
    EXPECT_EQ(CompareNumbers(number, expected), 0) << c.why;
  }
}

TEST(FieldValueTest, ComparesAcrossFormatsByValue) {
  FieldNumber half;
  const std::string text = "0.5";
  ASSERT_TRUE(ReadNumber(FieldFormat::DecimalText, reinterpret_cast<const uint8_t*>(text.data()),
                         text.size(), half));
  EXPECT_LT(CompareNumbers(FieldNumber::FromInteger(0), half), 0);
  EXPECT_GT(CompareNumbers(FieldNumber::FromInteger(1), half), 0);
  EXPECT_LT(CompareNumbers(FieldNumber::FromInteger(-3), FieldNumber::FromInteger(2)), 0);
  EXPECT_GT(CompareNumbers(FieldNumber::FromInteger(-3), FieldNumber::FromInteger(-4)), 0);
}

struct WriteCase {
  FieldFormat format;
  size_t length;
  long long value;
  bool fits;
  std::string bytes;  // when it fits
  const char* why;
};

TEST(FieldValueTest, WritesSumsInTheFieldsOwnFormat) {
  const WriteCase cases[] = {
      {FieldFormat::Packed, 2, 123, true, Bytes({0x12, 0x3C}), "packed positive"},
      {FieldFormat::Packed, 2, -5, true, Bytes({0x00, 0x5D}), "packed negative"},
      {FieldFormat::Packed, 2, 999, true, Bytes({0x99, 0x9C}), "the largest of 3 digits"},
      {FieldFormat::Packed, 2, 1000, false, "", "four digits in a 2-byte field"},
      {FieldFormat::Zoned, 3, 42, true, "042", "zoned positive, ASCII digits"},
      {FieldFormat::Zoned, 3, -42, true, Bytes({'0', '4', 0x72}), "zoned negative 0x7n"},
      {FieldFormat::Zoned, 2, 100, false, "", "three digits in two bytes"},
      {FieldFormat::UnsignedBe, 1, 255, true, Bytes({0xFF}), "unsigned byte"},
      {FieldFormat::UnsignedBe, 1, 256, false, "", "past an unsigned byte"},
      {FieldFormat::UnsignedBe, 2, -1, false, "", "negative in unsigned"},
      {FieldFormat::SignedBe, 2, -2, true, Bytes({0xFF, 0xFE}), "signed big-endian"},
      {FieldFormat::SignedBe, 1, 128, false, "", "past a signed byte"},
      {FieldFormat::SignedLe, 2, -2, true, Bytes({0xFE, 0xFF}), "signed little-endian"},
  };
  for (const WriteCase& c : cases) {
    std::string out(c.length, 'x');
    const bool fits =
        WriteInteger(c.format, c.value, reinterpret_cast<uint8_t*>(out.data()), c.length);
    ASSERT_EQ(fits, c.fits) << c.why;
    EXPECT_EQ(out, c.fits ? c.bytes : std::string(c.length, 'x')) << c.why;
  }
}

}  // namespace
}  // namespace fixrec::batch
