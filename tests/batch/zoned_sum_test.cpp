// SUM on zoned fields: the total is written in the encoding of the kept record's field
// (its digit zone and its sign style), whatever the other records' fields use.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "batch/field_value.h"
#include "batch/record_sum.h"
#include "sortlib/key_types.h"

namespace fixrec::batch {
namespace {

std::string Sum(const std::string& kept, const std::string& other, bool& fits) {
  const RecordSum sum({FieldRef{0, kept.size(), FieldFormat::Zoned, {}}}, {}, kept.size());
  std::vector<uint8_t> total(kept.begin(), kept.end());
  std::vector<uint8_t> work(sum.WorkBytes());
  fits =
      sum.Add(total.data(), reinterpret_cast<const uint8_t*>(other.data()), work.data(), nullptr);
  return std::string(total.begin(), total.end());
}

TEST(ZonedSumTest, TheTotalKeepsTheKeptFieldsEncoding) {
  struct Case {
    const char* why;
    std::string kept, other, total;
  };
  const Case cases[] = {
      {"ASCII digits, negative as 0x7n", "00012", "0001s", "0000q"},
      {"ASCII digits, a negative kept field turns positive", "0001r", "00020", "00008"},
      {"overpunch letters, negative", "0100{", "0236L", "0136L"},
      {"overpunch letters, negative turns positive", "0000J", "0001B", "0001A"},
      {"overpunch letters, zero is positive", "0001B", "0001K", "0000{"},
      {"EBCDIC without sign stays so when positive", "\xF0\xF0\xF0\xF1\xF2", "\xF0\xF0\xF0\xF0\xF5",
       "\xF0\xF0\xF0\xF1\xF7"},
      {"EBCDIC without sign takes D when negative", "\xF0\xF0\xF0\xF1\xF2", "\xF0\xF0\xF0\xF1\xD3",
       "\xF0\xF0\xF0\xF0\xD1"},
      {"EBCDIC C stays C", "\xF0\xF0\xF0\xF1\xC2", "\xF0\xF0\xF0\xF0\xC5", "\xF0\xF0\xF0\xF1\xC7"},
      {"EBCDIC D turns C when positive", "\xF0\xF0\xF0\xF1\xD2", "\xF0\xF0\xF0\xF2\xF0",
       "\xF0\xF0\xF0\xF0\xC8"},
      {"the kept field's style, not the other's (ASCII kept)", "00012", "\xF0\xF0\xF0\xF1\xD3",
       "0000q"},
      {"the kept field's style, not the other's (EBCDIC kept)", "\xF0\xF0\xF0\xF1\xC2", "0001L",
       "\xF0\xF0\xF0\xF0\xD1"},
      {"one byte, overpunch", "B", "{", "B"},
      {"one byte, EBCDIC", "\xC2", "\xD3", "\xD1"},
      {"one byte, ASCII", "2", "s", "q"},
  };
  for (const Case& c : cases) {
    bool fits = false;
    EXPECT_EQ(Sum(c.kept, c.other, fits), c.total) << c.why;
    EXPECT_TRUE(fits) << c.why;
  }
}

TEST(ZonedSumTest, AnOverflowLeavesTheKeptFieldAsItWas) {
  for (const std::string& kept :
       {std::string("99999"), std::string("9999I"), std::string("\xF9\xF9\xF9\xF9\xC9")}) {
    bool fits = true;
    EXPECT_EQ(Sum(kept, "00001", fits), kept);
    EXPECT_FALSE(fits);
  }
}

// Every form written reads back as the value written and as the same form, for random
// values of every length: the writer and the field rules agree.
TEST(ZonedSumTest, WrittenFieldsReadBackInTheirForm) {
  const sort::ZonedForm forms[] = {
      {0x3, sort::ZonedSign::AsciiZone, 0x3},
      {0xF, sort::ZonedSign::Zone, 0xF},
      {0xF, sort::ZonedSign::Zone, 0xC},
      {0x3, sort::ZonedSign::Overpunch, 0x3},
  };
  std::mt19937_64 random(34);
  for (size_t n = 1; n <= 31; ++n) {
    for (const sort::ZonedForm& form : forms) {
      for (int round = 0; round < 40; ++round) {
        Int128 value = static_cast<Int128>(random() % 1000000007) * (round % 3 == 0 ? 1 : -1);
        if (n < 12) value %= static_cast<Int128>(std::pow(10.0, static_cast<double>(n)));
        uint8_t field[31];
        ASSERT_TRUE(WriteZoned(form, value, field, n));
        const auto read = ReadInteger(FieldFormat::Zoned, field, n);
        ASSERT_TRUE(read.has_value()) << n;
        EXPECT_TRUE(*read == value) << n;
        const sort::ZonedForm back = sort::ZonedFormOf(field, n);
        EXPECT_EQ(back.sign, form.sign) << n;
        if (n > 1) {
          EXPECT_EQ(back.digitZone, form.digitZone) << n;
        }
        // A field without a sign (F) shows its style only when positive: negative ones
        // hold D, which reads as C/D.
        if (form.sign == sort::ZonedSign::Zone && value > 0) {
          EXPECT_EQ(back.positiveZone, form.positiveZone) << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fixrec::batch
