// The sorted order without moving records, and moving records into a given order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "failing_allocator.h"
#include "sort_test_support.h"
#include "sortlib/sort_internal.h"

namespace fixrec::test {
namespace {

constexpr int32_t Untouched = -7;  // what an order array holds before a failed call

// The record count comes from the table's size, so 19200 bytes of 24-byte records give 800. The
// order is filled with Untouched before the call, so a test can count what a failed call left
// alone.
int32_t Order(const Table& t, int32_t len, const std::vector<SortKey>& k, int32_t tie,
              std::vector<int32_t>& order) {
  const auto count = static_cast<int32_t>(t.size() / len);
  order.assign(static_cast<size_t>(count), Untouched);
  return SortOrderKeys(t.data(), len, count, static_cast<int32_t>(k.size()), k.data(), tie,
                       order.data());
}

int32_t Apply(Table& t, int32_t len, const std::vector<int32_t>& order) {
  return ApplySortOrder(t.data(), len, static_cast<int32_t>(t.size() / len), order.data());
}

// Key lists that take each layout of the fast quick sort: narrow normalized keys, wide
// ones that stay in place, and several keys of every type.
const std::vector<std::pair<const char*, std::vector<SortKey>>> KeyLists = {
    {"one byte", {{0, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}}},
    {"signed and characters",
     {{1, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}, {4, 5, SORT_KEY_SIGNED, SORT_DESCENDING}}},
    {"wide characters", {{8, 30, SORT_KEY_CHARACTERS, SORT_DESCENDING}}},
    {"three keys",
     {{0, 2, SORT_KEY_SIGNED, SORT_ASCENDING},
      {2, 20, SORT_KEY_UNSIGNED, SORT_DESCENDING},
      {22, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING}}},
};

// Compares three routes to one result: the order from SortOrderKeys carried out by Permute, the
// same order carried out by ApplySortOrder, and the records moved directly by QuickSortFastKeys.
// Equal bytes mean that the order call places tied records just as the fast quick sort does.
TEST(SortOrder, ApplyingTheOrderGivesTheFastQuickSortsTableForEveryTieOrder) {
  std::mt19937 random(41);
  for (const auto& [name, keys] : KeyLists) {
    // 20 records lie below the cutoff of 32 passed to the quick sort, 3000 well above it.
    for (size_t count : {1, 20, 3000}) {
      // Few distinct bytes, so that many records share all their keys.
      Table input = RandomTable(random, 48, count, 3);
      // The stamp fills bytes 44 to 47, and no key reaches past byte 37, so the keys are
      // unchanged. It makes each record distinct, so two tied records that changed places show up
      // in the table comparison.
      StampIndices(input, 48);
      for (int32_t tie : {-1, 0, 1}) {
        std::vector<int32_t> order;
        ASSERT_EQ(Order(input, 48, keys, tie, order), SORT_OK) << name;
        Table sorted = input;
        std::vector<int32_t> noMarks;
        ASSERT_EQ(
            QuickSortFastKeys(sorted.data(), 48, static_cast<int32_t>(count),
                              static_cast<int32_t>(keys.size()), keys.data(), 0, nullptr, tie, 32),
            SORT_OK);
        EXPECT_EQ(Permute(input, 48, order), sorted) << name << " tie " << tie << " n " << count;
        Table applied = input;
        ASSERT_EQ(Apply(applied, 48, order), SORT_OK);
        EXPECT_EQ(applied, sorted) << name << " tie " << tie << " n " << count;
        // Tie order -1 keeps tied records in input order, so a stable sort serves as an
        // independent oracle. For 0 and 1 the test rests on agreement with the quick sort.
        if (tie == -1) {
          EXPECT_EQ(order, StableOrder(input, 48, keys)) << name;
        }
      }
    }
  }
}

// The expected status is whatever QuickSortFastKeys returns for the same arguments. Rows that pair
// a null order with another bad argument show that the other one is reported first.
TEST(SortOrder, ChecksArgumentsLikeTheFastQuickSortThenTheOrderPointer) {
  Table table(10 * 8);
  const SortKey good{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  const SortKey badType{0, 4, SORT_KEY_MAX_TYPE + 1, SORT_ASCENDING};
  int32_t order[10];
  const struct {
    const void* table;
    int32_t length, count, keyCount;
    const SortKey* keys;
    int32_t tie;
    int32_t* order;
    const char* why;
  } cases[] = {
      {nullptr, 8, 10, 1, &good, 0, nullptr, "null table before everything"},
      {table.data(), 0, 10, 1, &good, 0, order, "record length 0"},
      {table.data(), 8, 0, 1, &good, 0, order, "record count 0"},
      {table.data(), 8, 10, 1001, &good, 0, order, "too many keys"},
      {table.data(), 8, 10, 1, &badType, 0, nullptr, "key type before the order pointer"},
      {table.data(), 8, 10, 1, &good, 2, nullptr, "tie order before the order pointer"},
      {table.data(), 8, 10, 1, &good, 0, nullptr, "null order"},
  };
  for (const auto& c : cases) {
    std::fill(std::begin(order), std::end(order), Untouched);
    const int32_t status =
        SortOrderKeys(c.table, c.length, c.count, c.keyCount, c.keys, c.tie, c.order);
    // The quick sort works in place, so it gets a copy and the next row starts from the same
    // table.
    Table copy = table;
    const int32_t fast = QuickSortFastKeys(c.table == nullptr ? nullptr : copy.data(), c.length,
                                           c.count, c.keyCount, c.keys, 0, nullptr, c.tie, 32);
    // When the quick sort accepts the arguments, the null order pointer is the one fault left in
    // the row.
    EXPECT_EQ(status, fast == SORT_OK ? SORT_NULL_ORDER : fast) << c.why;
    EXPECT_EQ(std::count(std::begin(order), std::end(order), Untouched), 10) << c.why;
  }
}

TEST(ApplySortOrder, RefusesAnythingButAPermutationAndTouchesNothing) {
  std::mt19937 random(5);
  const Table input = RandomTable(random, 12, 6);
  const struct {
    int32_t length, count;
    std::vector<int32_t> order;
    // A flag of its own, since data() of an empty vector is not guaranteed to be null.
    bool nullOrder;
    int32_t expected;
    const char* why;
  } cases[] = {
      {0, 6, {0, 1, 2, 3, 4, 5}, false, SORT_BAD_RECORD_LENGTH, "record length 0"},
      {12, 0, {0, 1, 2, 3, 4, 5}, false, SORT_BAD_RECORD_COUNT, "record count 0"},
      {12, 6, {}, true, SORT_NULL_ORDER, "null order"},
      {12, 6, {0, 1, 2, 3, 4, 4}, false, SORT_BAD_ORDER, "an index twice"},
      {12, 6, {5, 4, 3, 2, 1, 6}, false, SORT_BAD_ORDER, "an index past the table"},
      {12, 6, {-1, 0, 1, 2, 3, 4}, false, SORT_BAD_ORDER, "a negative index"},
  };
  for (const auto& c : cases) {
    Table table = input;
    EXPECT_EQ(
        ApplySortOrder(table.data(), c.length, c.count, c.nullOrder ? nullptr : c.order.data()),
        c.expected)
        << c.why;
    // The order {5, 4, 3, 2, 1, 6} goes wrong at its last entry, so records moved before the whole
    // order was checked would show here.
    EXPECT_EQ(table, input) << c.why;
  }
  const int32_t identity[] = {0};
  EXPECT_EQ(ApplySortOrder(nullptr, 12, 1, identity), SORT_NULL_TABLE);
}

TEST(ApplySortOrder, MovesRecordsIntoAnyPermutation) {
  std::mt19937 random(8);
  for (size_t count : {1, 2, 7, 500}) {
    const Table input = RandomTable(random, 9, count);
    std::vector<int32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The order is shuffled after each check, so the first pass applies the identity and the next
    // two a random permutation.
    for (int shuffle = 0; shuffle < 3; ++shuffle) {
      Table table = input;
      ASSERT_EQ(Apply(table, 9, order), SORT_OK);
      // Entry p names the record that goes to place p: {2, 0, 1} brings record 2 to the front.
      // Permutations of one or two records are their own inverses, so it takes the larger counts
      // to tell this direction from the opposite one.
      EXPECT_EQ(table, Permute(input, 9, order)) << count;
      std::shuffle(order.begin(), order.end(), random);
    }
    std::rotate(order.begin(), order.begin() + 1, order.end());  // one cycle through all
    Table table = input;
    ASSERT_EQ(Apply(table, 9, order), SORT_OK);
    EXPECT_EQ(table, Permute(input, 9, order)) << count;
  }
}

TEST(SortOrder, EveryAllocationFailureLeavesOrderAndTableUntouched) {
  std::mt19937 random(3);
  const Table input = RandomTable(random, 24, 800, 8);
  const std::vector<SortKey> keys = {{0, 20, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  std::vector<int32_t> reversed(800);
  std::iota(reversed.rbegin(), reversed.rend(), 0);
  for (int entry = 0; entry < 2; ++entry) {
    int failures = 0;
    // Raises n until the entry finishes with fewer than n allocator calls. An entry that makes two
    // allocations fails at n = 1 and n = 2, then succeeds at n = 3 with calls at 2, which ends the
    // loop.
    for (int n = 1;; ++n) {
      FailingAllocator::callsUntilFailure = n;
      FailingAllocator::calls = 0;
      sort::SetAllocationHooks(FailingAllocator::Allocate, FailingAllocator::Release);
      std::vector<int32_t> order;
      Table table = input;
      const int32_t status =
          entry == 0 ? Order(table, 24, keys, -1, order) : Apply(table, 24, reversed);
      // Taken off before the checks, because a failed ASSERT returns at once and would leave the
      // failing allocator in place for later tests.
      sort::SetAllocationHooks(nullptr, nullptr);
      EXPECT_TRUE(FailingAllocator::live.empty()) << "entry " << entry << " failure " << n;
      if (FailingAllocator::calls < n) {
        EXPECT_EQ(status, SORT_OK);
        break;
      }
      ++failures;
      ASSERT_EQ(status, SORT_OUT_OF_MEMORY) << "entry " << entry << " failure " << n;
      EXPECT_EQ(table, input);
      if (entry == 0) {
        EXPECT_EQ(std::count(order.begin(), order.end(), Untouched), 800);
      }
    }
    EXPECT_GE(failures, 2) << "entry " << entry;
  }
}

}  // namespace
}  // namespace fixrec::test
