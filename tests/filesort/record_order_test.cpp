// The file sort's own record comparison must order records exactly as the sort library
// does, or a merge of sorted runs would interleave them wrongly.
#include "filesort/record_order.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "../sortlib/sort_test_support.h"

namespace fixrec::filesort {
namespace {

// Random keys of every type whose fields any bytes fill (the integers, characters, floats
// and times) and direction, lengths 1 to 12, anywhere in a 24-byte record.
std::vector<SortKey> RandomKeys(std::mt19937& random) {
  constexpr int32_t Types[] = {SORT_KEY_UNSIGNED,    SORT_KEY_SIGNED,    SORT_KEY_CHARACTERS,
                               SORT_KEY_UNSIGNED_BE, SORT_KEY_SIGNED_BE, SORT_KEY_FLOAT,
                               SORT_KEY_FLOAT_BE,    SORT_KEY_TIME};
  constexpr int32_t FloatLengths[] = {2, 4, 8};
  std::uniform_int_distribution<int> count(1, 4);
  std::uniform_int_distribution<int> length(1, 12);
  std::uniform_int_distribution<size_t> type(0, std::size(Types) - 1);
  std::uniform_int_distribution<int> direction(0, 1);
  std::vector<SortKey> keys(static_cast<size_t>(count(random)));
  for (SortKey& key : keys) {
    key.type = Types[type(random)];
    key.length = key.type == SORT_KEY_TIME ? 8
                 : key.type == SORT_KEY_FLOAT || key.type == SORT_KEY_FLOAT_BE
                     ? FloatLengths[random() % 3]
                     : length(random);
    key.position = std::uniform_int_distribution<int>(0, 24 - key.length)(random);
    key.direction = direction(random);
  }
  return keys;
}

TEST(RecordOrder, AgreesWithTheLibraryOnEveryPair) {
  std::mt19937 random(14);
  for (int round = 0; round < 200; ++round) {
    const std::vector<SortKey> keys = RandomKeys(random);
    // Few distinct byte values, so that keys are often equal and differ late.
    const test::Table records = test::RandomTable(random, 24, 2, round % 2 == 0 ? 3 : 256);
    const RecordOrder order(keys);
    const int c = order.Compare(&records[0], &records[24]);
    const int libraryInOrder =
        SortCheckKeys(records.data(), 24, 2, static_cast<int32_t>(keys.size()), keys.data());
    EXPECT_EQ(c <= 0, libraryInOrder == 1) << "round " << round;
    EXPECT_EQ(c, test::ReferenceCompare(keys, &records[0], &records[24])) << "round " << round;
  }
}

TEST(RecordOrder, AgreesWithTheLibrarysSortedOrder) {
  std::mt19937 random(41);
  for (int round = 0; round < 50; ++round) {
    const std::vector<SortKey> keys = RandomKeys(random);
    const test::Table records = test::RandomTable(random, 24, 300, 3);
    std::vector<int32_t> order(300);
    ASSERT_EQ(SortOrderKeys(records.data(), 24, 300, static_cast<int32_t>(keys.size()), keys.data(),
                            SORT_TIE_INPUT_ORDER, order.data()),
              SORT_OK);
    const RecordOrder compare(keys);
    for (size_t p = 1; p < 300; ++p) {
      const int c = compare.Compare(&records[order[p - 1] * 24], &records[order[p] * 24]);
      ASSERT_TRUE(c < 0 || (c == 0 && order[p - 1] < order[p])) << "round " << round;
    }
  }
}

// The merge decides by prefixes wherever they differ; a prefix that disagreed with the
// full comparison would misplace records.
TEST(RecordOrder, PrefixesOrderAsTheRecordsDo) {
  std::mt19937 random(8);
  for (int round = 0; round < 400; ++round) {
    const std::vector<SortKey> keys = RandomKeys(random);
    const test::Table records = test::RandomTable(random, 24, 2, round % 2 == 0 ? 3 : 256);
    const RecordOrder order(keys);
    const uint64_t a = order.Prefix(&records[0]);
    const uint64_t b = order.Prefix(&records[24]);
    const int c = order.Compare(&records[0], &records[24]);
    if (a != b) {
      EXPECT_EQ(c, a < b ? -1 : 1) << "round " << round;
    } else if (order.PrefixDecides()) {
      EXPECT_EQ(c, 0) << "round " << round;
    }
  }
}

// Where the first prefixes are equal, the second decide wherever they differ, and both
// equal mean equal keys when they hold every key byte.
TEST(RecordOrder, SecondPrefixesOrderAsTheRecordsDo) {
  std::mt19937 random(9);
  int decided = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::vector<SortKey> keys = RandomKeys(random);
    const test::Table records = test::RandomTable(random, 24, 2, round % 2 == 0 ? 2 : 256);
    const RecordOrder order(keys);
    if (order.Prefix(&records[0]) != order.Prefix(&records[24])) continue;
    const uint64_t a = order.SecondPrefix(&records[0]);
    const uint64_t b = order.SecondPrefix(&records[24]);
    const int c = order.Compare(&records[0], &records[24]);
    if (a != b) {
      EXPECT_EQ(c, a < b ? -1 : 1) << "round " << round;
      ++decided;
    } else if (order.SecondPrefixDecides()) {
      EXPECT_EQ(c, 0) << "round " << round;
    }
  }
  EXPECT_GT(decided, 0) << "some pairs differ only past the first prefix";
}

}  // namespace
}  // namespace fixrec::filesort
