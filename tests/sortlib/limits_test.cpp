// The sort library at the edges of its limits.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "sort_test_support.h"

namespace fixrec::test {
namespace {

// The record's last byte is the only key, so a sort must reach the far end of the longest record
// to order them. Keys 9, 3, 6 become 3, 6, 9, which sends the first record to index 2.
TEST(SortLimits, LongestRecordWithTheKeyAtItsEnd) {
  const int32_t length = SORT_MAX_RECORD_LENGTH;
  // The size_t operand widens the product before it is formed, so the size is not computed in
  // int32_t.
  Table table(size_t{3} * length, 0);
  const uint8_t values[] = {9, 3, 6};
  for (size_t i = 0; i < 3; ++i) table[(i + 1) * length - 1] = values[i];
  table[0] = 1;  // a byte outside the key moves with its record
  for (int family = 0; family < 4; ++family) {
    Table t = table;
    int32_t mark = 0;
    const int32_t status =
        family == 0   ? QuickSort1(t.data(), length, 3, length - 1, 1, 0, 0, &mark, 8)
        : family == 1 ? QuickSortFast1(t.data(), length, 3, length - 1, 1, 0, 0, &mark, -1, 8)
        : family == 2 ? PicUpSort1(t.data(), length, 3, length - 1, 1, 0, 0, &mark)
                      : BubleSort1(t.data(), length, 3, length - 1, 1, 0, 0, &mark);
    ASSERT_EQ(status, SORT_OK) << family;
    EXPECT_EQ(t[length - 1], 3) << family;
    EXPECT_EQ(t[3 * size_t{length} - 1], 9) << family;
    // The mark starts at index 0, on the record with key 9, and must follow it to index 2.
    EXPECT_EQ(mark, 2) << family;
    EXPECT_EQ(t[2 * size_t{length}], 1) << family;
  }
}

TEST(SortLimits, ThousandKeysAndHundredMarks) {
  std::mt19937 random(21);
  const int32_t length = 1004;  // 1000 one-byte keys, then the stamp
  Table input = RandomTable(random, length, 300, 2);
  StampIndices(input, length);
  std::vector<SortKey> keys(1000);
  // Each key is position, length, type, direction. Taking k modulo 3 and modulo 2 pairs three
  // types with both directions, repeating after six keys. The keys cover bytes 0 to 999, so the
  // stamp never affects the order.
  for (int32_t k = 0; k < 1000; ++k) keys[k] = {k, 1, k % 3, k % 2};
  std::vector<int32_t> marks(100);
  std::iota(marks.begin(), marks.end(), 150);
  const Table expected = Permute(input, length, StableOrder(input, length, keys));
  Table quick = input, fast = input;
  std::vector<int32_t> quickMarks = marks, fastMarks = marks;
  ASSERT_EQ(QuickSortKeys(quick.data(), length, 300, 1000, keys.data(), 100, quickMarks.data(), 32),
            SORT_OK);
  ASSERT_EQ(
      QuickSortFastKeys(fast.data(), length, 300, 1000, keys.data(), 100, fastMarks.data(), -1, 32),
      SORT_OK);
  // The fast sort must reproduce the stable order byte for byte. The other is held only to key
  // order, so records with equal keys may land either way round.
  EXPECT_EQ(fast, expected);
  EXPECT_TRUE(InOrder(quick, length, keys));
  for (int m = 0; m < 100; ++m) {
    // A stamp is the record's index before sorting. Mark m began at 150 + m, so wherever it points
    // now must hold that stamp.
    EXPECT_EQ(StampAt(quick, length, quickMarks[m]), static_cast<uint32_t>(150 + m));
    EXPECT_EQ(StampAt(fast, length, fastMarks[m]), static_cast<uint32_t>(150 + m));
  }
}

TEST(SortLimits, MarkCountMinusOneFollowsNothing) {
  Table table = {3, 1, 2};
  int32_t mark = -7;  // never read with a count of -1
  // The temporary vector lives until the end of the full expression, so its key stays valid
  // throughout the call.
  EXPECT_EQ(
      PicUpSortKeys(table.data(), 1, 3, 1, std::vector<SortKey>{{0, 1, 0, 0}}.data(), -1, &mark),
      SORT_OK);
  EXPECT_EQ(table, (Table{1, 2, 3}));
  EXPECT_EQ(mark, -7);
}

TEST(SortLimits, WideNormalizedKeysInTheFastQuickSort) {
  // 1000 keys of 100 bytes: a normalized key of 100,004 bytes per record.
  std::mt19937 random(22);
  const int32_t length = 100 * 1000 + 4;
  Table input = RandomTable(random, length, 40, 2);
  StampIndices(input, length);
  std::vector<SortKey> keys(1000);
  // The last key starts at 99,900 and ends just before the stamp at 100,000. Direction changes
  // after every three keys, so key 4 has type 1 and direction 1.
  for (int32_t k = 0; k < 1000; ++k) keys[k] = {k * 100, 100, k % 3, (k / 3) % 2};
  Table table = input;
  ASSERT_EQ(QuickSortFastKeys(table.data(), length, 40, 1000, keys.data(), 0, nullptr, -1, 8),
            SORT_OK);
  EXPECT_EQ(table, Permute(input, length, StableOrder(input, length, keys)));
}

TEST(SortLimits, OneAndTwoRecordsInEveryFamily) {
  for (int32_t count : {1, 2}) {
    for (int family = 0; family < 5; ++family) {
      Table table = {5, 'a', 9, 'b'};
      // A count of 1 keeps only the record {5, 'a'}.
      table.resize(count * 2);
      int32_t mark = 0;
      const SortKey key{0, 1, SORT_KEY_UNSIGNED, SORT_DESCENDING};
      // The check returns a verdict, not a status, so it is mapped to one. A single record must
      // pass; 5 before 9 must fail under a descending key.
      const int32_t status =
          family == 0   ? QuickSortKeys(table.data(), 2, count, 1, &key, 1, &mark, 8)
          : family == 1 ? QuickSortFastKeys(table.data(), 2, count, 1, &key, 1, &mark, 0, 8)
          : family == 2 ? PicUpSortKeys(table.data(), 2, count, 1, &key, 1, &mark)
          : family == 3
              ? BubleSortKeys(table.data(), 2, count, 1, &key, 1, &mark)
              : (SortCheckKeys(table.data(), 2, count, 1, &key) == (count == 1) ? 0 : -99);
      ASSERT_EQ(status, SORT_OK) << "family " << family << " count " << count;
      if (family == 4) continue;  // the check changes nothing
      EXPECT_EQ(table[0], count == 1 ? 5 : 9);
      EXPECT_EQ(mark, count == 1 ? 0 : 1);
    }
  }
}

}  // namespace
}  // namespace fixrec::test
