// Exact values of numeric fields: the same order as the key comparison for fields of one
// type, and exact by value across types and against whole numbers.
#include "sortlib/key_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sortlib/key_types.h"
#include "sortlib/sort_internal.h"

namespace fixrec::test {
namespace {

using Field = std::vector<uint8_t>;

// Reads numeric key fields and whole numbers into one exact form, a value plus a buffer of digits,
// and checks how two such forms compare. ReadField and Whole both build a Read, and Compare
// reduces the comparison of two of them to a sign. One test takes the key comparison as its
// reference for random fields of a single type, another uses a table of known answers across
// types, and the last checks which fields are refused.
struct Read {
  sort::KeyValue value;
  std::vector<uint8_t> digits;
};

// The buffer is sized from type and length before the read, since ReadKeyValue gets only a bare
// pointer. A refused field fails the test but still returns, so callers pass good fields only.
Read ReadField(int32_t type, const Field& field) {
  Read read;
  read.digits.resize(sort::KeyValueBufferSize(type, field.size()));
  EXPECT_TRUE(sort::ReadKeyValue(type, field.data(), field.size(), read.digits.data(), read.value));
  return read;
}

Read Whole(bool negative, unsigned __int128 magnitude) {
  Read read;
  read.digits.resize(40);
  read.value = sort::WholeKeyValue(negative, magnitude, read.digits.data());
  return read;
}

// Each value goes in with its own digits, whose address is taken at the call, so a Read may be
// moved beforehand. The result becomes -1, 0 or 1: a c of 7 gives 1 - 0 = 1.
int Compare(const Read& a, const Read& b) {
  const int c = sort::CompareExactValues(a.value, a.digits.data(), b.value, b.digits.data());
  return (c > 0) - (c < 0);
}

template <class T>
Field BytesOf(T value) {
  // The length follows the argument's type: 0.1f makes a 4-byte field, 0.1 an 8-byte one. Bytes
  // keep the machine's own order.
  Field f(sizeof value);
  std::memcpy(f.data(), &value, sizeof value);
  return f;
}

// Every pair of random fields of one type and length compares as the key comparison
// orders them: NaN above every number and equal to another NaN, -0 equal to +0, the
// most negative time last, packed signs and zoned zones by value.
TEST(KeyValueTest, OrdersFieldsOfOneTypeAsTheKeyComparisonDoes) {
  const struct {
    int32_t type;
    size_t length;
  } shapes[] = {
      {SORT_KEY_FLOAT, 2},    {SORT_KEY_FLOAT, 4},   {SORT_KEY_FLOAT_BE, 8},
      {SORT_KEY_UNSIGNED, 3}, {SORT_KEY_SIGNED, 20}, {SORT_KEY_SIGNED_BE, 5},
      {SORT_KEY_PACKED, 3},   {SORT_KEY_ZONED, 2},   {SORT_KEY_DECIMAL, 4},
      {SORT_KEY_TIME, 8},
  };
  // The fixed seed makes a failure repeatable from the type and round it prints.
  std::mt19937 random(7);
  // Bytes drawn from a few that make the hard cases likely: sign and exponent bits, zero,
  // digits, signs and blanks.
  const uint8_t choices[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x7C, 0x7E, 0xFC, 0x3C, 0x1D,
                             0x30, 0x35, 0x39, 0x72, 0x20, 0x2D, 0x2E, 0x31, 0xC0, 0xF0};
  // Decimal text needs its own list: only 7 of the 20 bytes above can stand in such a field, so
  // four in a row would come up in about 1.5% of draws.
  const uint8_t textChoices[] = {' ', '-', '+', '.', '0', '1', '5', '9'};
  for (const auto& shape : shapes) {
    size_t compared = 0;
    for (int round = 0; round < 6000; ++round) {
      Field a(shape.length), b(shape.length);
      const bool text = shape.type == SORT_KEY_DECIMAL;
      for (auto* f : {&a, &b}) {
        for (uint8_t& byte : *f) {
          byte = text ? textChoices[random() % sizeof textChoices]
                      : choices[random() % sizeof choices];
        }
      }
      // Independent draws of the longer fields would almost never match, leaving equality
      // untested.
      if (round % 3 == 0) b = a;  // equal fields too
      // Random bytes are often no value of the type, and ReadField would fail on them.
      if (!sort::IsGoodField(shape.type, a.data(), a.size()) ||
          !sort::IsGoodField(shape.type, b.data(), b.size())) {
        continue;
      }
      const int expected = sort::CompareKeyValues(shape.type, a.data(), b.data(), shape.length);
      ASSERT_EQ(Compare(ReadField(shape.type, a), ReadField(shape.type, b)),
                (expected > 0) - (expected < 0))
          << "type " << shape.type << " length " << shape.length << " round " << round;
      ++compared;
    }
    // Without this floor, a shape whose fields were nearly all skipped would pass having checked
    // almost nothing.
    EXPECT_GT(compared, 100u) << "type " << shape.type;
  }
}

TEST(KeyValueTest, ComparesAcrossTypesExactlyByValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Built from two parts because the number, about 1.5 * 10^22, is too large for an integer
  // literal. Doubles of this size lie 2^21 apart, so big + 1 has no double of its own.
  const unsigned __int128 big = (unsigned __int128)15405113090475227611ull * 1000 + 136;
  const struct {
    Read a, b;
    // The sign of a against b, exactly -1, 0 or 1, because it is matched to Compare's result and
    // negated for the swapped pair.
    int expected;
    const char* why;
  } cases[] = {
      {ReadField(SORT_KEY_FLOAT, BytesOf(15405113090475227611136.0)), Whole(false, big), 0,
       "a double equal to a whole number past 2^64"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(15405113090475227611136.0)), Whole(false, big + 1), -1,
       "one above it is larger, though a long double cannot tell them apart"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(nan)), Whole(false, ~(unsigned __int128)0), 1,
       "NaN above every number"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(-nan)), ReadField(SORT_KEY_FLOAT, BytesOf(inf)), 1,
       "a negative NaN above +infinity too"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(nan)), ReadField(SORT_KEY_TIME, BytesOf(INT64_MIN)), 0,
       "NaN equals the time that sorts last"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(-inf)), Whole(true, ~(unsigned __int128)0), -1,
       "-infinity below every number"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(-0.0)), Whole(false, 0), 0, "-0 equals 0"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(0.1f)), ReadField(SORT_KEY_FLOAT, BytesOf(0.1)), 1,
       "the float nearest 0.1 is above the double nearest it"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(std::numeric_limits<double>::denorm_min())),
       Whole(false, 0), 1, "the smallest subnormal is above zero"},
      {ReadField(SORT_KEY_FLOAT, BytesOf(-2.5)),
       ReadField(SORT_KEY_DECIMAL, {' ', '-', '2', '.', '5'}), 0, "a float against decimal text"},
      {ReadField(SORT_KEY_FLOAT, {0x00, 0x3C}), ReadField(SORT_KEY_PACKED, {0x1C}), 0,
       "half-precision 1 against packed 1"},
      {ReadField(SORT_KEY_TIME, BytesOf(int64_t{-5})), ReadField(SORT_KEY_ZONED, {'0', 0x75}), 0,
       "a time against zoned -5"},
      {ReadField(SORT_KEY_UNSIGNED_BE, Field(30, 0xFF)),
       ReadField(SORT_KEY_FLOAT, BytesOf(std::ldexp(1.0, 240))), -1, "2^240 - 1 below 2^240"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compare(c.a, c.b), c.expected) << c.why;
    // Swapping the sides must flip the sign and keep ties at 0, so each pair of types is also read
    // in the other order.
    EXPECT_EQ(Compare(c.b, c.a), -c.expected) << c.why;
  }
}

TEST(KeyValueTest, RefusesCharactersAndBadFields) {
  std::vector<uint8_t> buffer(64);
  sort::KeyValue value;
  // Both characters are digits, so the refusal comes from the key type and not from the content.
  const Field text{'1', '2'};
  EXPECT_FALSE(sort::ReadKeyValue(SORT_KEY_CHARACTERS, text.data(), 2, buffer.data(), value));
  const Field badPacked{0xA1, 0x2C};  // a digit nibble above 9
  EXPECT_FALSE(sort::ReadKeyValue(SORT_KEY_PACKED, badPacked.data(), 2, buffer.data(), value));
}

}  // namespace
}  // namespace fixrec::test
