// System-record dates and times: the packed date's century digit, days of the year at the
// ends of common and leap years, times to the hundredth, and the bytes that are refused.
#include "batch/smf_format.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace fixrec::batch {
namespace {

// Each row goes through SmfValue, and the result is an integer whose decimal digits spell the date
// or time. For {01 24 06 0F} the century digit 1 and year 24 give 2024, day 060 is 29 February,
// and DT1 yields 20240229. The time rows hold one big-endian count of hundredths of a second.
TEST(SmfFormatTest, ReadsDatesAndTimesAsTheirDigits) {
  const struct {
    SmfFormat format;
    std::array<uint8_t, 4> bytes;
    // A plain integer drops leading zeros, so midnight is 0 in TM4 just as a shorter zero would
    // be; the printed width comes from SmfDigits.
    std::optional<int64_t> value;  // nullopt: refused
    const char* why;
  } cases[] = {
      {SmfFormat::DT1, {0x00, 0x99, 0x36, 0x5F}, 19991231, "century 0: the 1900s, last day"},
      {SmfFormat::DT1, {0x01, 0x24, 0x06, 0x0F}, 20240229, "day 60 of a leap year"},
      {SmfFormat::DT1, {0x01, 0x23, 0x06, 0x0F}, 20230301, "day 60 of a common year"},
      {SmfFormat::DT2, {0x02, 0x05, 0x03, 0x2C}, 210502, "century 2: the 2100s, sign C"},
      {SmfFormat::DT3, {0x09, 0x04, 0x36, 0x6F}, 2104366, "century 9 is still the 2100s"},
      {SmfFormat::DT3, {0x02, 0x00, 0x36, 0x6F}, std::nullopt, "2100 is no leap year"},
      {SmfFormat::DT3, {0x01, 0x23, 0x36, 0x6F}, std::nullopt, "no day 366 in 2023"},
      {SmfFormat::DT1, {0x01, 0x23, 0x00, 0x0F}, std::nullopt, "no day 0"},
      {SmfFormat::DT1, {0x01, 0x2A, 0x00, 0x1F}, std::nullopt, "a nibble that is no digit"},
      {SmfFormat::DT1, {0x01, 0x23, 0x00, 0x11}, std::nullopt, "a digit where the sign goes"},
      {SmfFormat::TM1, {0x00, 0x39, 0x68, 0xE0}, 102704, "3762400 hundredths: 10:27:04"},
      {SmfFormat::TM2, {0x00, 0x39, 0x68, 0xE0}, 1027, "hours and minutes"},
      {SmfFormat::TM3, {0x00, 0x39, 0x68, 0xE0}, 10, "hours"},
      {SmfFormat::TM4, {0x00, 0x83, 0xD5, 0xFF}, 23595999, "the last hundredth of a day"},
      {SmfFormat::TM4, {0x00, 0x00, 0x00, 0x00}, 0, "midnight"},
      {SmfFormat::TM1, {0x00, 0x83, 0xD6, 0x00}, std::nullopt, "24 hours is no time of a day"},
  };
  for (const auto& c : cases) {
    const auto value = SmfValue(c.format, c.bytes.data());
    // ASSERT, since the value check below dereferences both optionals: once they agree on being
    // set, testing one covers the other. A mismatch ends the test, leaving later rows unchecked.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.why;
    if (value) {
      EXPECT_EQ(static_cast<int64_t>(*value), *c.value) << c.why;
    }
  }
}

TEST(SmfFormatTest, NamesAndDigitsGoTogether) {
  const struct {
    const char* name;
    size_t digits;
  } cases[] = {{"DT1", 8}, {"dt2", 6}, {"DT3", 7}, {"TM1", 6}, {"tm2", 4}, {"TM3", 2}, {"TM4", 8}};
  for (const auto& c : cases) {
    const auto format = ParseSmfFormat(c.name);
    // Stops here on an unknown name, because the next line dereferences the format.
    ASSERT_TRUE(format.has_value()) << c.name;
    EXPECT_EQ(SmfDigits(*format), c.digits) << c.name;
  }
  // The refused names sit just outside the table: a date number past DT3, although TM4 exists, and
  // a prefix with no number.
  EXPECT_FALSE(ParseSmfFormat("DT4").has_value());
  EXPECT_FALSE(ParseSmfFormat("TM").has_value());
}

}  // namespace
}  // namespace fixrec::batch
