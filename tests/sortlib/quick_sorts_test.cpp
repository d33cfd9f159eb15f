// The two quick sorts: hand-over to the pickup sort, tables that stress the partition,
// tie orders, overlapping keys, deep key spreads on a small stack, and memory failures.
#include <gtest/gtest.h>
#include <pthread.h>

#include <map>
#include <random>
#include <vector>

#include "failing_allocator.h"
#include "metered_allocator.h"
#include "sort_test_support.h"
#include "sortlib/sort_internal.h"

namespace fixrec::test {
namespace {

int32_t Quick(Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& marks,
              int32_t cutoff = 32) {
  return QuickSortKeys(t.data(), len, static_cast<int32_t>(t.size() / len),
                       static_cast<int32_t>(k.size()), k.data(), static_cast<int32_t>(marks.size()),
                       marks.data(), cutoff);
}
int32_t Fast(Table& t, int32_t len, const std::vector<SortKey>& k, std::vector<int32_t>& marks,
             int32_t tie, int32_t cutoff = 32) {
  return QuickSortFastKeys(t.data(), len, static_cast<int32_t>(t.size() / len),
                           static_cast<int32_t>(k.size()), k.data(),
                           static_cast<int32_t>(marks.size()), marks.data(), tie, cutoff);
}

TEST(QuickSort, RangesWithinTheCutoffAreExactlyThePickupSort) {
  std::mt19937 random(1);
  const std::vector<SortKey> keys = {{0, 1, SORT_KEY_UNSIGNED, SORT_ASCENDING}};
  for (size_t count : {1, 2, 17, 32}) {
    Table input = RandomTable(random, 6, count, 4);
    StampIndices(input, 6);
    Table quick = input, pickup = input;
    std::vector<int32_t> qm = {0, static_cast<int32_t>(count - 1)}, pm = qm;
    ASSERT_EQ(Quick(quick, 6, keys, qm, 32), SORT_OK);
    ASSERT_EQ(
        PicUpSortKeys(pickup.data(), 6, static_cast<int32_t>(count), 1, keys.data(), 2, pm.data()),
        SORT_OK);
    EXPECT_EQ(quick, pickup) << count;
    EXPECT_EQ(qm, pm) << count;
  }
}

TEST(QuickSort, ShapedTablesAreSortedAndEqualKeysAreLeftAlone) {
  const std::vector<SortKey> keys = {{0, 4, SORT_KEY_UNSIGNED, SORT_DESCENDING}};
  auto make = [](size_t count, auto value) {
    Table t(count * 8);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t v = value(i);
      std::memcpy(&t[i * 8], &v, 4);
    }
    StampIndices(t, 8);
    return t;
  };
  const size_t n = 1000;
  const std::vector<std::pair<const char*, Table>> tables = {
      {"ascending", make(n, [](uint32_t i) { return i; })},
      {"descending", make(n, [](uint32_t i) { return 5000 - i; })},
      {"two values", make(n, [](uint32_t i) { return (i * 7919) % 3 == 0 ? 0u : 0xFFFFFFFFu; })},
      {"all 0xFF", make(n, [](uint32_t) { return 0xFFFFFFFFu; })},
      {"all equal", make(n, [](uint32_t) { return 77u; })},
      {"organ pipe", make(n, [](uint32_t i) { return i < 500 ? i : 1000 - i; })},
  };
  for (const auto& [name, input] : tables) {
    for (int family = 0; family < 3; ++family) {
      Table table = input;
      std::vector<int32_t> marks = {0, 499, 999};
      const int32_t status = family == 0 ? Quick(table, 8, keys, marks)
                                         : Fast(table, 8, keys, marks, family == 1 ? 0 : -1);
      ASSERT_EQ(status, SORT_OK) << name;
      EXPECT_TRUE(InOrder(table, 8, keys)) << name << " family " << family;
      EXPECT_TRUE(SameRecords(table, input, 8)) << name;
      EXPECT_EQ(StampAt(table, 8, marks[1]), 499u) << name;
      // Equal keys are never exchanged, except at the all-ones value, where the
      // mean-plus-one image wraps to zero and the first partition pairs records up.
      if (std::string(name) == "all equal") {
        EXPECT_EQ(table, input) << name << " family " << family;
        EXPECT_EQ(marks, (std::vector<int32_t>{0, 499, 999})) << name;
      }
    }
  }
}

TEST(FastQuickSort, TieOrdersGiveInputOrderAndItsReverse) {
  std::mt19937 random(4);
  // Keys within the eight-byte prefix, keys beyond it, and keys whose first bytes are the
  // same in every record, so that only the bytes below decide.
  struct Case {
    std::vector<SortKey> keys;
    size_t sharedLeadingBytes;
  };
  const Case cases[] = {
      {{{0, 1, SORT_KEY_CHARACTERS, SORT_DESCENDING}, {1, 2, SORT_KEY_SIGNED, SORT_ASCENDING}}, 0},
      {{{0, 17, SORT_KEY_CHARACTERS, SORT_DESCENDING}, {17, 5, SORT_KEY_SIGNED, SORT_ASCENDING}},
       0},
      {{{0, 10, SORT_KEY_CHARACTERS, SORT_ASCENDING}, {10, 3, SORT_KEY_SIGNED, SORT_DESCENDING}},
       8},
      {{{0, 11, SORT_KEY_UNSIGNED, SORT_ASCENDING}, {11, 1, SORT_KEY_CHARACTERS, SORT_DESCENDING}},
       0},
      {{{0, 26, SORT_KEY_CHARACTERS, SORT_DESCENDING}}, 12},
      {{{0, 12, SORT_KEY_CHARACTERS, SORT_ASCENDING}}, 6},
  };
  for (const auto& [keys, sharedLeadingBytes] : cases) {
    const size_t length = keys.back().position + keys.back().length + 4;
    for (size_t count : {20, 3000}) {
      Table input = RandomTable(random, length, count, 3);
      for (size_t i = 0; i < count; ++i) std::memset(&input[i * length], 1, sharedLeadingBytes);
      StampIndices(input, length);
      const auto stableOrder = StableOrder(input, length, keys);
      // Reverse input order among equal keys: a stable sort of the reversed table.
      std::vector<int32_t> reversed(stableOrder.size());
      {
        Table flipped = input;
        for (size_t i = 0; i < count; ++i) {
          std::memcpy(&flipped[i * length], &input[(count - 1 - i) * length], length);
        }
        auto order = StableOrder(flipped, length, keys);
        for (size_t p = 0; p < count; ++p) reversed[p] = static_cast<int32_t>(count - 1 - order[p]);
      }
      for (int32_t cutoff : {8, 128}) {
        Table forward = input, backward = input, bubble = input;
        std::vector<int32_t> none;
        ASSERT_EQ(Fast(forward, length, keys, none, -1, cutoff), SORT_OK);
        ASSERT_EQ(Fast(backward, length, keys, none, 1, cutoff), SORT_OK);
        EXPECT_EQ(forward, Permute(input, length, stableOrder)) << count;
        EXPECT_EQ(backward, Permute(input, length, reversed)) << count;
        if (count <= 20) {
          ASSERT_EQ(BubleSortKeys(bubble.data(), length, static_cast<int32_t>(count),
                                  static_cast<int32_t>(keys.size()), keys.data(), 0, nullptr),
                    SORT_OK);
          EXPECT_EQ(forward, bubble);
        }
      }
    }
  }
}

// Keys whose differing bytes, in a sample of the records, would fit in one window, but
// one record that the sample skips differs in a byte outside them.
TEST(FastQuickSort, ARecordThatDiffersWhereTheSampleDidNotStillSorts) {
  std::mt19937 random(21);
  const size_t length = 16;
  const size_t count = 10000;
  Table input = RandomTable(random, length, count, 3);
  for (size_t i = 0; i < count; ++i) std::memset(&input[i * length], 'a', 6);
  input[1 * length] = 'b';  // record 1 lies between the first two sampled records
  const std::vector<SortKey> keys = {{0, 12, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  for (int32_t tie : {-1, 0}) {
    Table table = input;
    std::vector<int32_t> none;
    ASSERT_EQ(Fast(table, length, keys, none, tie), SORT_OK);
    if (tie < 0) {
      EXPECT_EQ(table, Permute(input, length, StableOrder(input, length, keys)));
    } else {
      EXPECT_TRUE(InOrder(table, length, keys));
    }
  }
}

TEST(QuickSorts, EntryChecksReachTheCaller) {
  uint8_t table[64] = {};
  EXPECT_EQ(QuickSortFast1(table, 4, 16, 0, 4, 0, 0, nullptr, 2, 32), SORT_BAD_TIE_ORDER);
  EXPECT_EQ(QuickSortFast1(table, 4, 16, 0, 4, 0, 0, nullptr, 0, 7), SORT_BAD_PICKUP_CUTOFF);
  EXPECT_EQ(QuickSort1(table, 4, 16, 0, 4, 0, 0, nullptr, 129), SORT_BAD_PICKUP_CUTOFF);
  EXPECT_EQ(QuickSort1(table, 4, 16, 0, 4, 0, 0, nullptr, 8), SORT_OK);
}

TEST(QuickSorts, OverlappingKeysStillEndSorted) {
  std::mt19937 random(9);
  const std::vector<std::vector<SortKey>> keyLists = {
      {{0, 3, SORT_KEY_UNSIGNED, SORT_ASCENDING}, {1, 3, SORT_KEY_UNSIGNED, SORT_DESCENDING}},
      {{2, 4, SORT_KEY_SIGNED, SORT_DESCENDING}, {0, 6, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
      {{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING}, {0, 4, SORT_KEY_UNSIGNED, SORT_DESCENDING}},
  };
  for (const auto& keys : keyLists) {
    for (int distinct : {2, 16, 256}) {
      Table input = RandomTable(random, 12, 2000, distinct);
      for (int family = 0; family < 2; ++family) {
        Table table = input;
        std::vector<int32_t> marks = {5};
        StampIndices(table, 12);
        const Table stamped = table;
        const int32_t status =
            family == 0 ? Quick(table, 12, keys, marks, 8) : Fast(table, 12, keys, marks, 0, 8);
        ASSERT_EQ(status, SORT_OK);
        EXPECT_EQ(
            SortCheckKeys(table.data(), 12, 2000, static_cast<int32_t>(keys.size()), keys.data()),
            1);
        EXPECT_TRUE(SameRecords(table, stamped, 12));
        EXPECT_EQ(StampAt(table, 12, marks[0]), 5u);
      }
    }
  }
}

// Keys that double from record to record make every level split off only a few
// records; the sorts must still run in a small stack.
struct DeepSpreadJob {
  int family;
  bool sorted = false;
};

void* RunDeepSpread(void* argument) {
  auto* job = static_cast<DeepSpreadJob*>(argument);
  const int32_t length = 260;  // 256-byte key, then the stamp
  const size_t count = 2000;
  Table table(count * length, 0);
  std::mt19937 random(6);
  std::vector<uint32_t> exponents(count);
  for (uint32_t i = 0; i < count; ++i) exponents[i] = i;
  std::shuffle(exponents.begin(), exponents.end(), random);
  for (size_t i = 0; i < count; ++i)
    table[i * length + exponents[i] / 8] = 1u << (exponents[i] % 8);
  const SortKey key{0, 256, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  // Family 0: the quick sort; 1 and 2: the fast quick sort with tie orders 0 and -1.
  const int32_t status =
      job->family == 0
          ? QuickSortKeys(table.data(), length, count, 1, &key, 0, nullptr, 8)
          : QuickSortFastKeys(table.data(), length, count, 1, &key, 0, nullptr, 1 - job->family, 8);
  job->sorted = status == SORT_OK && SortCheckKeys(table.data(), length, count, 1, &key) == 1;
  return nullptr;
}

TEST(QuickSorts, DeepKeySpreadsRunInASmallStack) {
  for (int family = 0; family < 3; ++family) {
    DeepSpreadJob job{family};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, RunDeepSpread, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(job.sorted) << "family " << family;
  }
}

TEST(QuickSorts, EveryAllocationFailureIsReportedAndLeavesNothingBehind) {
  std::mt19937 random(12);
  Table input = RandomTable(random, 24, 1500, 4);  // some keys equal
  StampIndices(input, 24);
  const std::vector<SortKey> keys = {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING},
                                     {3, 5, SORT_KEY_SIGNED, SORT_DESCENDING}};
  // Family 0: the quick sort; 1 and 2: the fast quick sort with tie orders 0 and -1; 3: tie
  // order 0 with the radix sort's first area refused, so that the partition runs and each
  // of its own areas is refused in turn.
  for (int family = 0; family < 4; ++family) {
    int failures = 0;
    int fallbacks = 0;
    for (int n = family == 3 ? 2 : 1;; ++n) {
      FailingAllocator::callsUntilFailure = n;
      FailingAllocator::alsoFailing = family == 3 ? 1 : 0;
      FailingAllocator::calls = 0;
      sort::SetAllocationHooks(FailingAllocator::Allocate, FailingAllocator::Release);
      Table table = input;
      std::vector<int32_t> marks = {3, 1400, 9999};
      const int32_t status = family == 0 ? Quick(table, 24, keys, marks, 8)
                                         : Fast(table, 24, keys, marks, family == 2 ? -1 : 0, 8);
      sort::SetAllocationHooks(nullptr, nullptr);
      EXPECT_TRUE(FailingAllocator::live.empty()) << "family " << family << " failure " << n;
      if (FailingAllocator::calls < n) {  // every allocation succeeded
        EXPECT_EQ(status, SORT_OK);
        break;
      }
      if (family == 1 && status == SORT_OK) {  // tie 0 partitions when the radix sort cannot
        ++fallbacks;
        EXPECT_TRUE(InOrder(table, 24, keys)) << "failure " << n;
        continue;
      }
      ++failures;
      ASSERT_EQ(status, SORT_OUT_OF_MEMORY) << "family " << family << " failure " << n;
      if (family == 0) {
        EXPECT_TRUE(SameRecords(table, input, 24));
        EXPECT_EQ(StampAt(table, 24, marks[0]), 3u);
        EXPECT_EQ(StampAt(table, 24, marks[1]), 1400u);
        EXPECT_EQ(marks[2], 9999);
      } else {
        EXPECT_EQ(table, input);
        EXPECT_EQ(marks, (std::vector<int32_t>{3, 1400, 9999}));
      }
    }
    // The partition's entry areas and levels, or the radix sort's areas and the move's.
    EXPECT_GE(failures, family == 0 || family == 3 ? 3 : 1) << "family " << family;
    if (family == 1) {
      EXPECT_GE(fallbacks, 1);
    }
  }
  FailingAllocator::alsoFailing = 0;
}

TEST(FastQuickSort, ARefusedWorkAreaIsAMemoryFailureBeforeAnyRecordIsRead) {
  std::vector<SortKey> keys(1000, SortKey{0, 1000, SORT_KEY_UNSIGNED, SORT_ASCENDING});
  Table table(1000 * 4);
  table[1000 + 999] = 1;  // records 0, 1, 2 rise and fall: one look shows an unsorted table
  int32_t mark = 1;
  MeteredAllocator::limit = size_t{1} << 26;
  sort::SetAllocationHooks(MeteredAllocator::Allocate, MeteredAllocator::Release);
  // The record count exceeds the table: the call must refuse before reading records
  // beyond the three that show the table is neither in order nor reversed.
  for (int32_t tie : {0, -1}) {
    EXPECT_EQ(QuickSortFastKeys(table.data(), 1000, 1 << 30, 1000, keys.data(), 1, &mark, tie, 32),
              SORT_OUT_OF_MEMORY);
  }
  sort::SetAllocationHooks(nullptr, nullptr);
  MeteredAllocator::limit = SIZE_MAX;
  EXPECT_EQ(mark, 1);
  EXPECT_EQ(MeteredAllocator::held, 0u);
}

TEST(FastQuickSort, WorkMemoryStaysWithin24BytesPerRecordForWideKeys) {
  std::mt19937 random(77);
  const size_t count = 5000;
  Table input = RandomTable(random, 200, count, 3);
  const std::vector<std::vector<SortKey>> keyLists = {
      {{75, 120, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
      {{0, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING},
       {4, 4, SORT_KEY_SIGNED, SORT_DESCENDING},
       {35, 31, SORT_KEY_UNSIGNED, SORT_ASCENDING}},
      {{0, 200, SORT_KEY_UNSIGNED, SORT_DESCENDING}, {10, 50, SORT_KEY_SIGNED, SORT_ASCENDING}},
  };
  for (const auto& keys : keyLists) {
    for (int32_t tie : {-1, 0, 1}) {
      Table table = input;
      std::vector<int32_t> noMarks;
      MeteredAllocator::peak = 0;
      sort::SetAllocationHooks(MeteredAllocator::Allocate, MeteredAllocator::Release);
      const int32_t status = Fast(table, 200, keys, noMarks, tie);
      sort::SetAllocationHooks(nullptr, nullptr);
      ASSERT_EQ(status, SORT_OK);
      EXPECT_TRUE(InOrder(table, 200, keys));
      // What the keys' widths add beyond the per-record arrays: samples, bounds, pivots.
      size_t width = 0;
      for (const SortKey& k : keys) width += static_cast<size_t>(k.length);
      const size_t perCall = 64 * (width + 8) + 100 * keys.size() + 200 + 4096;
      EXPECT_LE(MeteredAllocator::peak, 24 * count + perCall)
          << keys.size() << " keys, tie " << tie;
    }
  }
}

}  // namespace
}  // namespace fixrec::test
