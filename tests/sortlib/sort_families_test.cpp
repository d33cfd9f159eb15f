// The four sort families against oracles: order, same records, marks following their
// records, stability where promised, and nothing touched on a parameter error.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "sort_test_support.h"

namespace fixrec::test {
namespace {

using SortCall = std::function<int32_t(Table&, int32_t recordLength, const std::vector<SortKey>&,
                                       std::vector<int32_t>& marks)>;

struct Family {
  // The first letter also selects families: the random test skips names starting with p or b on
  // larger tables, so a renamed or added family can change what is run.
  const char* name;
  SortCall sort;
  bool stable;  // equal-key records keep their order
};

// Wraps each sort in one common signature so that the tests can loop over them. The lambdas
// capture by value, so the cutoff and the count helper stay valid after this function returns; the
// pickup and bubble entries ignore the cutoff.
std::vector<Family> Families(int32_t cutoff) {
  auto count = [](const Table& t, int32_t length) {
    return static_cast<int32_t>(t.size() / length);
  };
  return {
      {"pickup",
       [=](Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& m) {
         return PicUpSortKeys(t.data(), len, count(t, len), static_cast<int32_t>(k.size()),
                              k.data(), static_cast<int32_t>(m.size()), m.data());
       },
       false},
      {"bubble",
       [=](Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& m) {
         return BubleSortKeys(t.data(), len, count(t, len), static_cast<int32_t>(k.size()),
                              k.data(), static_cast<int32_t>(m.size()), m.data());
       },
       true},
      {"quick",
       [=](Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& m) {
         return QuickSortKeys(t.data(), len, count(t, len), static_cast<int32_t>(k.size()),
                              k.data(), static_cast<int32_t>(m.size()), m.data(), cutoff);
       },
       false},
      {"fast tie 0",
       [=](Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& m) {
         return QuickSortFastKeys(t.data(), len, count(t, len), static_cast<int32_t>(k.size()),
                                  k.data(), static_cast<int32_t>(m.size()), m.data(), 0, cutoff);
       },
       false},
      {"fast tie -1",
       [=](Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& m) {
         return QuickSortFastKeys(t.data(), len, count(t, len), static_cast<int32_t>(k.size()),
                                  k.data(), static_cast<int32_t>(m.size()), m.data(), -1, cutoff);
       },
       true},
  };
}

// A random disjoint key list of 1..3 keys inside a record whose last four bytes hold
// the record's index.
std::vector<SortKey> RandomKeys(std::mt19937& random, int32_t recordLength) {
  static const int32_t widths[] = {1, 2, 3, 4, 5, 8, 9, 23, 31};
  std::vector<SortKey> keys;
  int32_t position = 0;
  const int count = 1 + static_cast<int>(random() % 3);
  for (int k = 0; k < count; ++k) {
    // The width is cut to what is left before the four stamp bytes. With 8-byte records, widths 3
    // and 5 give keys of 3 and 1 bytes, and a third key finds no room and ends the loop. The first
    // key always fits as long as records are longer than four bytes, so the list is not empty.
    const int32_t length = std::min(widths[random() % 9], recordLength - 4 - position);
    if (length <= 0) break;
    // Braces evaluate their elements left to right, so the type is drawn before the order and a
    // given seed gives the same keys everywhere.
    keys.push_back(
        {position, length, static_cast<int32_t>(random() % 3), static_cast<int32_t>(random() % 2)});
    position += length;
  }
  return keys;
}

TEST(SortFamilies, RandomTablesSortedWithTheirRecordsAndMarks) {
  // The fixed seed makes a failing trial repeatable. Draws happen in sequence, so adding or moving
  // one changes all later trials.
  std::mt19937 random(2024);
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t recordLength = 8 + static_cast<int32_t>(random() % 70);
    const size_t count = 1 + random() % (trial % 4 == 0 ? 600 : 150);
    const auto keys = RandomKeys(random, recordLength);
    // 8 and 128 are the ends of the accepted cutoff range, so tables of up to 128 records in the
    // last case never exceed the cutoff.
    const int32_t cutoff = std::vector<int32_t>{8, 32, 128}[trial % 3];
    // Heavy duplicates: few distinct byte values in the keys.
    Table input = RandomTable(random, recordLength, count, trial % 2 ? 2 : 256);
    // Stamping comes after the random fill, since it overwrites the last four bytes. The keys stop
    // short of them, so the stamps identify records without influencing the order.
    StampIndices(input, recordLength);
    const auto stable = Permute(input, recordLength, StableOrder(input, recordLength, keys));

    for (const auto& family : Families(cutoff)) {
      // Bubble sorting takes time that grows with the square of the count, so tables above 200
      // records go only to the quick sorts.
      if (count > 200 && (family.name[0] == 'p' || family.name[0] == 'b')) continue;
      Table table = input;
      // First, last and middle record, the first one again, and an index past the end. The
      // repeated mark shows that two marks on one record both follow it; with a single record, the
      // first four are all 0.
      std::vector<int32_t> marks = {0, static_cast<int32_t>(count - 1),
                                    static_cast<int32_t>(count / 2), 0,
                                    static_cast<int32_t>(count) + 5};
      ASSERT_EQ(family.sort(table, recordLength, keys, marks), SORT_OK) << family.name;
      EXPECT_TRUE(InOrder(table, recordLength, keys)) << family.name << " trial " << trial;
      EXPECT_TRUE(SameRecords(table, input, recordLength)) << family.name;
      // Only a stable family has one possible result, so only there can the whole table be
      // compared with the oracle, byte for byte.
      if (family.stable) {
        EXPECT_EQ(table, stable) << family.name << " trial " << trial;
      }
      // A mark that points at no record must come back unchanged.
      EXPECT_EQ(marks[4], static_cast<int32_t>(count) + 5) << family.name;
      const uint32_t followed[] = {0, static_cast<uint32_t>(count - 1),
                                   static_cast<uint32_t>(count / 2), 0};
      // Before sorting, each stamp equals its record's index, so the stamp at the new mark must be
      // the old mark. The fifth mark is left out because it would read past the table.
      for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(StampAt(table, recordLength, marks[m]), followed[m]) << family.name;
      }
      EXPECT_EQ(SortCheckKeys(table.data(), recordLength, static_cast<int32_t>(count),
                              static_cast<int32_t>(keys.size()), keys.data()),
                1)
          << family.name;
    }
  }
}

TEST(SortFamilies, ParameterErrorLeavesTableAndMarksUntouched) {
  std::mt19937 random(3);
  const Table input = RandomTable(random, 16, 50);
  // In order: a key that runs to byte 19 of a 16-byte record, a key of length zero, an order of 3,
  // and a type one above the highest.
  const std::vector<std::vector<SortKey>> badKeys = {
      {{15, 4, 0, 0}}, {{0, 0, 0, 0}}, {{0, 4, 0, 3}}, {{0, 4, SORT_KEY_MAX_TYPE + 1, 0}}};
  for (const auto& family : Families(32)) {
    for (const auto& keys : badKeys) {
      Table table = input;
      std::vector<int32_t> marks = {7, 9};
      EXPECT_LT(family.sort(table, 16, keys, marks), 0) << family.name;
      EXPECT_EQ(table, input) << family.name;
      EXPECT_EQ(marks, (std::vector<int32_t>{7, 9})) << family.name;
    }
  }
}

TEST(SortFamilies, ShortFormsFollowAtMostOneMark) {
  std::mt19937 random(8);
  Table input = RandomTable(random, 12, 100);
  StampIndices(input, 12);
  const std::vector<SortKey> keys = {{0, 2, SORT_KEY_CHARACTERS, SORT_ASCENDING},
                                     {2, 4, SORT_KEY_SIGNED, SORT_DESCENDING},
                                     {6, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
  using Short = std::function<int32_t(Table&, int32_t*)>;
  const std::vector<std::pair<const char*, Short>> forms = {
      {"PicUpSort3",
       [](Table& t, int32_t* m) {
         // Each key is passed as position, length, type and order, so these numbers must stay in
         // step with the key list above, which the order check uses.
         return PicUpSort3(t.data(), 12, 100, 0, 2, 2, 0, 2, 4, 1, 1, 6, 1, 0, 0, m);
       }},
      {"BubleSort3",
       [](Table& t, int32_t* m) {
         return BubleSort3(t.data(), 12, 100, 0, 2, 2, 0, 2, 4, 1, 1, 6, 1, 0, 0, m);
       }},
      {"QuickSort3",
       [](Table& t, int32_t* m) {
         return QuickSort3(t.data(), 12, 100, 0, 2, 2, 0, 2, 4, 1, 1, 6, 1, 0, 0, m, 8);
       }},
      {"QuickSortFast3",
       [](Table& t, int32_t* m) {
         return QuickSortFast3(t.data(), 12, 100, 0, 2, 2, 0, 2, 4, 1, 1, 6, 1, 0, 0, m, -1, 8);
       }},
  };
  const Table expected = Permute(input, 12, StableOrder(input, 12, keys));
  for (const auto& [name, sort] : forms) {
    Table table = input;
    int32_t mark = 42;
    ASSERT_EQ(sort(table, &mark), SORT_OK) << name;
    EXPECT_TRUE(InOrder(table, 12, keys)) << name;
    EXPECT_EQ(StampAt(table, 12, mark), 42u) << name;
    // A null mark means that nothing is followed; the records must still end up exactly as in the
    // marked run.
    Table unmarked = input;
    ASSERT_EQ(sort(unmarked, nullptr), SORT_OK) << name;
    EXPECT_EQ(unmarked, table) << name;  // the same input sorts the same way
  }
  // The one- and two-key forms build the same key lists as the general form.
  Table a = input, b = input;
  ASSERT_EQ(BubleSort1(a.data(), 12, 100, 2, 4, 1, 1, nullptr), SORT_OK);
  ASSERT_EQ(BubleSortKeys(b.data(), 12, 100, 1, &keys[1], 0, nullptr), SORT_OK);
  EXPECT_EQ(a, b);
  // Both tables enter this step in the order left by the bubble sort. The pickup sort may reorder
  // equal keys, so the results can be compared only because the two start out identical.
  ASSERT_EQ(PicUpSort2(a.data(), 12, 100, 0, 2, 2, 0, 6, 1, 0, 0, nullptr), SORT_OK);
  // The general form reads its keys from one contiguous array, so the first and third are copied
  // next to each other.
  const SortKey two[] = {keys[0], keys[2]};
  ASSERT_EQ(PicUpSortKeys(b.data(), 12, 100, 2, two, 0, nullptr), SORT_OK);
  EXPECT_EQ(a, b);
}

TEST(BubbleSort, ReverseTableMovesFirstMarkToTheEnd) {
  Table table;
  // Values 40 down to 1, all different, so record 0 holds the largest and has to pass the other 39
  // to reach index 39.
  for (int v = 40; v > 0; --v) table.push_back(static_cast<uint8_t>(v));
  int32_t mark = 0;
  ASSERT_EQ(BubleSort1(table.data(), 1, 40, 0, 1, 0, 0, &mark), SORT_OK);
  EXPECT_EQ(mark, 39);
  EXPECT_EQ(table.front(), 1);
}

TEST(PickupSort, SwapsPastEqualRecords) {
  // Ascending keys A, A', B with B < A: the pickup sort gives B, A', A.
  Table table = {5, 'a', 5, 'b', 1, 'c'};
  // The smallest record, 1c, trades places with 5a in front, which carries 5a behind 5b; the
  // remaining two are equal and stay. A sort that shifted records instead of swapping would give
  // 1c, 5a, 5b.
  ASSERT_EQ(PicUpSort1(table.data(), 2, 3, 0, 1, 0, 0, nullptr), SORT_OK);
  EXPECT_EQ(table, (Table{1, 'c', 5, 'b', 5, 'a'}));
}

}  // namespace
}  // namespace fixrec::test
