// Record comparison: every key type at the widths where the word-wise comparison
// changes shape, signed edges, direction and key precedence.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sort_test_support.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

// Little-endian bytes of value in n bytes (sign-extended for negative values).
std::vector<uint8_t> Le(int64_t value, size_t n) {
  std::vector<uint8_t> bytes(n);
  // Shifting a 64-bit value by 64 or more is undefined, so bytes from the ninth on are filled from
  // the sign instead. Le(-65536, 3) gives 00 00 FF.
  for (size_t k = 0; k < n; ++k)
    bytes[k] = k < 8 ? static_cast<uint8_t>(value >> (8 * k)) : (value < 0 ? 0xFF : 0);
  return bytes;
}

// Two keys of one type and their expected order. Both must have the same size, since the key
// length is taken from a alone. In the names, the letter stands for the type and the number for
// the width in bytes.
struct CompareCase {
  const char* what;
  int32_t type;
  std::vector<uint8_t> a, b;
  int32_t expectedAscending;  // memcmp's sign for direction 0 (-1: a sorts first); direction 1
                              // must give the opposite
};

// Treats the two byte strings as whole records with a single key at position 0. The context only
// points at the local key, so it must not be used after this function returns.
int32_t CompareOneKey(const CompareCase& c, int32_t direction) {
  const SortKey key{0, static_cast<int32_t>(c.a.size()), c.type, direction};
  SortContext context;
  context.keyCount = 1;
  context.keys = &key;
  context.recordLength = c.a.size();
  return CompareRecords(context, c.a.data(), c.b.data());
}

// Bytes are given in memory order, so for a numeric key the last one is the most significant.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

TEST(CompareRecords, KeyTypesAndWidths) {
  // For the numeric types the highest address weighs most, for type 2 the lowest. In signed keys
  // only the top byte carries the sign: in the s5 row both tops are 0x80, and 0x80 against 0x7F in
  // the lowest byte then counts as greater.
  std::vector<CompareCase> cases = {
      {"u1 smaller first", 0, Le(1, 1), Le(2, 1), -1},
      {"u2 high byte decides", 0, Le(0x0100, 2), Le(0x00FF, 2), 1},
      {"u3 third byte first", 0, Le(0x010000, 3), Le(0x00FFFF, 3), 1},
      {"u4 equal", 0, Le(123456, 4), Le(123456, 4), 0},
      {"u5 differs in lowest byte only", 0, Bytes({1, 9, 9, 9, 9}), Bytes({2, 9, 9, 9, 9}), -1},
      {"u23 top word decides", 0, Le(5, 23), Le(6, 23), -1},
      {"u31 high byte", 0,
       [] {
         // Sets the most significant byte, which outweighs INT64_MAX in the low eight bytes of the
         // other key.
         auto v = Le(0, 31);
         v[30] = 1;
         return v;
       }(),
       Le(INT64_MAX, 31), 1},
      {"s1 -1 before 0", 1, Le(-1, 1), Le(0, 1), -1},
      {"s1 -128 before 127", 1, Le(-128, 1), Le(127, 1), -1},
      {"s2 -1 before 1", 1, Le(-1, 2), Le(1, 2), -1},
      {"s3 all FF (-1) before 0", 1, Le(-1, 3), Le(0, 3), -1},
      {"s3 low word unsigned", 1, Le(-65536, 3), Le(-1, 3), -1},
      {"s4 min before max", 1, Le(INT32_MIN, 4), Le(INT32_MAX, 4), -1},
      {"s5 low byte unsigned", 1, Bytes({0x80, 0, 0, 0, 0x80}), Bytes({0x7F, 0, 0, 0, 0x80}), 1},
      {"s23 top equal, lower 19 bytes unsigned", 1,
       [] {
         auto v = Le(-1, 23);
         v[0] = 0x10;
         return v;
       }(),
       [] {
         auto v = Le(-1, 23);
         // Only the lowest byte differs, 0x10 against 0x90. Read as signed, 0x90 would be negative
         // and the order would turn round.
         v[0] = 0x90;
         return v;
       }(),
       -1},
      {"s31 negative before positive", 1, Le(-5, 31), Le(5, 31), -1},
      {"c2 AB before BA", 2, Bytes({'A', 'B'}), Bytes({'B', 'A'}), -1},
      {"c1 0x7F before 0x80", 2, Bytes({0x7F}), Bytes({0x80}), -1},
      {"c3 equal", 2, Bytes({'a', 'b', 'c'}), Bytes({'a', 'b', 'c'}), 0},
      {"c5 last byte decides", 2, Bytes({'a', 'a', 'a', 'a', 'b'}),
       Bytes({'a', 'a', 'a', 'a', 'a'}), 1},
      {"c120 first byte decides", 2,
       [] {
         std::vector<uint8_t> v(120, 'z');
         // 'a' before 'b' settles it at once, although the 119 bytes after it are all greater than
         // those of the other key.
         v[0] = 'a';
         return v;
       }(),
       std::vector<uint8_t>(120, 'b'), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareOneKey(c, SORT_ASCENDING), c.expectedAscending) << c.what;
    // Descending must be the exact negation, which leaves equal keys at 0.
    EXPECT_EQ(CompareOneKey(c, SORT_DESCENDING), -c.expectedAscending) << c.what;
  }
}

TEST(CompareRecords, AgreesWithByteByByteReferenceOnRandomKeys) {
  std::mt19937 random(11);
  for (int32_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 16, 17, 23, 31, 120}) {
    for (int32_t type = 0; type <= 2; ++type) {
      // The key starts at byte 1 of a record two bytes longer than itself, so random bytes outside
      // the key lie on both sides and must not sway the result.
      const std::vector<SortKey> keys = {{1, length, type, SORT_ASCENDING}};
      SortContext context;
      context.keyCount = 1;
      context.keys = keys.data();
      for (int trial = 0; trial < 300; ++trial) {
        // Few distinct byte values, so that long common prefixes occur.
        auto table = test::RandomTable(random, length + 2, 2, trial % 2 ? 2 : 256);
        EXPECT_EQ(CompareRecords(context, &table[0], &table[length + 2]),
                  test::ReferenceCompare(keys, &table[0], &table[length + 2]))
            << "type " << type << " length " << length;
      }
    }
  }
}

TEST(CompareRecords, LaterKeysDecideOnlyOnTiesAndBytesOutsideKeysAreIgnored) {
  // Byte 2 belongs to neither key. For a and b the second key, 0 against 9 descending, would say
  // 1, so the expected -1 shows that the first key takes precedence.
  const SortKey keys[] = {{0, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING},
                          {1, 1, SORT_KEY_UNSIGNED, SORT_DESCENDING}};
  SortContext context;
  context.keyCount = 2;
  context.keys = keys;
  const uint8_t a[] = {1, 0, 7};
  const uint8_t b[] = {2, 9, 8};
  const uint8_t c[] = {1, 5, 9};
  const uint8_t d[] = {1, 0, 3};
  EXPECT_EQ(CompareRecords(context, a, b), -1);  // key 1 decides despite key 2
  EXPECT_EQ(CompareRecords(context, a, c), 1);   // key 1 equal: key 2 descending
  EXPECT_EQ(CompareRecords(context, a, d), 0);   // differ only outside the keys
}

TEST(CompareRecords, UnknownTypeEndsAsEqual) {
  // The second key alone would order 1 before 2 and give -1. The expected 0 shows that the
  // comparison ends at the unknown type rather than passing on to the next key.
  const SortKey keys[] = {{0, 1, SORT_KEY_MAX_TYPE + 1, SORT_ASCENDING},
                          {1, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
  SortContext context;
  context.keyCount = 2;
  context.keys = keys;
  const uint8_t a[] = {1, 1};
  const uint8_t b[] = {2, 2};
  EXPECT_EQ(CompareRecords(context, a, b), 0);
}

TEST(CompareUnsignedBytes, WidthsAndZeroLength) {
  const uint8_t a[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  uint8_t b[11];
  std::memcpy(b, a, sizeof b);
  EXPECT_EQ(CompareUnsignedBytes(a, b, 0), 0);
  // Lengths 1 to 11 take in whole 4-byte and 8-byte words as well as leftovers of every size below
  // 4.
  for (size_t n = 1; n <= sizeof a; ++n) {
    EXPECT_EQ(CompareUnsignedBytes(a, b, n), 0) << n;
    for (size_t k = 0; k < n; ++k) {
      // The keys differ in one byte at a time, so a width that skipped position k would return 0
      // here.
      b[k] = static_cast<uint8_t>(a[k] + 1);
      EXPECT_EQ(CompareUnsignedBytes(a, b, n), -1) << n << " byte " << k;
      EXPECT_EQ(CompareUnsignedBytes(b, a, n), 1) << n << " byte " << k;
      // Restores the byte, as the next round and the equality check for the next length need b to
      // match a again.
      b[k] = a[k];
    }
  }
}

}  // namespace
}  // namespace fixrec::sort
