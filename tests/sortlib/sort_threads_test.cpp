// The entries that take a thread count: byte for byte the one-thread result for every
// thread count, tie order and distribution; the thread count checked after every other
// argument; memory failures as on one thread.
#include <gtest/gtest.h>

#include <cstring>

#include "distributions.h"
#include "failing_allocator.h"
#include "sort_test_support.h"
#include "sortlib/sort_internal.h"

namespace fixrec::test {
namespace {

// 24-byte records: an 8-byte text whose first four characters are the same everywhere,
// a 4-byte integer, the stamp; large enough that several threads take part.
constexpr size_t Length = 24;
// Divides evenly by neither 2 nor 3, the thread counts compared below, so the threads cannot all
// get equal shares.
constexpr uint32_t Count = 70001;

Table MakeTable(const Distribution& distribution, uint32_t n) {
  Table table(n * Length, 'k');
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = distribution.value(i, n);
    uint8_t* record = &table[i * Length];
    // The low half of each byte of v picks a letter, lowest byte first. For v = 0x123 that is 3,
    // 1, 0, 0, so the text is "kkkkdbaa". The high halves are dropped, so 0x133 gives the same
    // text.
    for (int k = 0; k < 4; ++k) record[4 + k] = static_cast<uint8_t>('a' + ((v >> (8 * k)) & 15));
    // Separates values whose texts tie: 0x123 gives 2037 and 0x133 gives 2149. The unsigned
    // product wraps for large values, and the first key list reads the result as a signed number.
    const uint32_t low = v * 7;
    std::memcpy(record + 8, &low, 4);
    // Constant filler for bytes 12 to 19. The 20-byte key of the last list ends with it, just
    // before the stamp.
    std::memset(record + 12, 0x5A, 8);
  }
  StampIndices(table, Length);
  return table;
}

const std::vector<std::vector<SortKey>> KeyLists = {
    {{0, 8, SORT_KEY_CHARACTERS, SORT_ASCENDING}, {8, 4, SORT_KEY_SIGNED, SORT_DESCENDING}},
    {{4, 4, SORT_KEY_CHARACTERS, SORT_DESCENDING}},  // many equal keys
    {{0, 20, SORT_KEY_CHARACTERS, SORT_ASCENDING}},  // wider than one window
};

// The shared distributions, and one whose first differing byte is the same in nine keys
// of ten, so that the threads cannot share the keys out by that byte.
std::vector<Distribution> ThreadDistributions() {
  std::vector<Distribution> all = Distributions();
  // An index whose scrambled value is not a multiple of 10 gets 0. Its record then reads
  // "kkkkaaaa" with integer 0 and differs from the others like it in the stamp alone.
  all.push_back({"mostly one value", [](uint32_t i, uint32_t n) {
                   return Scrambled(i, n) % 10 == 0 ? Scrambled(i, n) : 0u;
                 }});
  return all;
}

// The one-thread run is the reference, and each threaded run starts from a fresh copy of the input
// and of the marks, because the sort changes both in place. The stamps make the comparison cover
// the places of tied records too.
TEST(SortThreads, EveryThreadCountGivesTheOneThreadBytes) {
  for (const Distribution& distribution : ThreadDistributions()) {
    const Table input = MakeTable(distribution, Count);
    for (size_t list = 0; list < KeyLists.size(); ++list) {
      const std::vector<SortKey>& keys = KeyLists[list];
      const auto keyCount = static_cast<int32_t>(keys.size());
      for (int32_t tie : {-1, 0, 1}) {
        SCOPED_TRACE(::testing::Message()
                     << distribution.name << ", keys " << list << ", tie " << tie);
        Table single = input;
        // Marks are record indices followed through the sort. The last one equals the count, one
        // past the final record, and the threaded sort must leave it with the same value as the
        // one-thread sort does.
        std::vector<int32_t> singleMarks = {0, 7, 35000, 70000, 70001};
        ASSERT_EQ(QuickSortFastKeys(single.data(), Length, Count, keyCount, keys.data(), 5,
                                    singleMarks.data(), tie, 32),
                  SORT_OK);
        // Checks the reference itself, since threaded runs could otherwise agree with a wrong
        // result.
        ASSERT_TRUE(InOrder(single, Length, keys));
        std::vector<int32_t> singleOrder(Count);
        ASSERT_EQ(SortOrderKeys(input.data(), Length, Count, keyCount, keys.data(), tie,
                                singleOrder.data()),
                  SORT_OK);
        for (int32_t threads : {2, 3}) {
          Table table = input;
          std::vector<int32_t> marks = {0, 7, 35000, 70000, 70001};
          ASSERT_EQ(QuickSortFastKeysThreads(table.data(), Length, Count, keyCount, keys.data(), 5,
                                             marks.data(), tie, 32, threads),
                    SORT_OK);
          EXPECT_TRUE(table == single) << threads << " threads";
          EXPECT_EQ(marks, singleMarks) << threads << " threads";
          std::vector<int32_t> order(Count);
          ASSERT_EQ(SortOrderKeysThreads(input.data(), Length, Count, keyCount, keys.data(), tie,
                                         order.data(), threads),
                    SORT_OK);
          EXPECT_TRUE(order == singleOrder) << threads << " threads";
        }
      }
    }
  }
}

// Enough records for sixteen threads, each reading its own part and sorting several ranges
// of the key, taken as threads free up: every way the ranges are shared out among the
// threads still gives the one-thread bytes. The key's first byte takes `values` values (a
// range per one or a few of them), and with `oneInNine` the same in nine records of ten,
// so that the ranges must be bounded by sampled keys instead. With `sameBytes` the key's
// first bytes are one value in every record, so that the keys differ in the low bits of the
// first window only.
TEST(SortThreads, ManyPartsAndRangesGiveTheOneThreadBytes) {
  struct Case {
    const char* why;
    uint32_t values;
    bool oneInNine;
    size_t sameBytes;
  };
  const Case cases[] = {
      {"256 first bytes: ranges of a few buckets", 256, false, 0},
      {"40 first bytes: about one bucket per range at 16 threads", 40, false, 0},
      {"26 first bytes, each cut into buckets by the bits below it", 26, false, 0},
      {"one first byte in nine records of ten", 256, true, 0},
      {"keys that differ in their last byte only", 256, false, 11},
      {"keys that differ in their last two bytes only", 256, false, 10},
  };
  constexpr uint32_t ManyCount = 16 * 32768 + 3;
  const std::vector<SortKey>& keys = KeyLists[0];
  for (const Case& c : cases) {
    Table input(size_t{ManyCount} * Length, 0);
    uint64_t state = 7;
    for (uint32_t i = 0; i < ManyCount; ++i) {
      uint8_t* record = &input[size_t{i} * Length];
      for (size_t k = 0; k < 12; ++k) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        record[k] = static_cast<uint8_t>(state >> 56);
      }
      record[0] = c.oneInNine && (state >> 40) % 10 != 0 ? 'q' : record[0] % c.values;
      record[1] %= 4;  // many equal keys, whose order the tie decides
      std::memset(record, 'k', c.sameBytes);
    }
    StampIndices(input, Length);
    for (int32_t tie : {-1, 1}) {
      Table single = input;
      ASSERT_EQ(
          QuickSortFastKeys(single.data(), Length, ManyCount, 2, keys.data(), 0, nullptr, tie, 32),
          SORT_OK);
      for (int32_t threads : {7, 16}) {
        Table table = input;
        ASSERT_EQ(QuickSortFastKeysThreads(table.data(), Length, ManyCount, 2, keys.data(), 0,
                                           nullptr, tie, 32, threads),
                  SORT_OK);
        EXPECT_TRUE(table == single) << c.why << ", tie " << tie << ", " << threads << " threads";
      }
    }
  }
}

TEST(SortThreads, TheThreadCountIsCheckedAfterEveryOtherArgument) {
  Table table(4 * 8, 0);
  const SortKey key{0, 4, SORT_KEY_UNSIGNED, SORT_ASCENDING};
  int32_t order[8];
  struct Case {
    const char* why;
    int32_t tie, cutoff, threads, expected;
  };
  const Case cases[] = {
      {"threads -1", 0, 32, -1, SORT_BAD_THREAD_COUNT},
      {"threads above the limit", 0, 32, SORT_MAX_THREAD_COUNT + 1, SORT_BAD_THREAD_COUNT},
      {"the limit", 0, 32, SORT_MAX_THREAD_COUNT, SORT_OK},
      {"the machine's processors", 0, 32, 0, SORT_OK},
      {"bad tie order first", 2, 32, -1, SORT_BAD_TIE_ORDER},
      {"bad cutoff first (sort only)", 0, 7, -1, SORT_BAD_PICKUP_CUTOFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuickSortFastKeysThreads(table.data(), 4, 8, 1, &key, 0, nullptr, c.tie, c.cutoff,
                                       c.threads),
              c.expected)
        << c.why;
    // SortOrderKeysThreads takes no cutoff, so in the row with cutoff 7 the thread count of -1 is
    // the one bad argument it sees.
    const int32_t orderExpected =
        c.expected == SORT_BAD_PICKUP_CUTOFF ? SORT_BAD_THREAD_COUNT : c.expected;
    EXPECT_EQ(SortOrderKeysThreads(table.data(), 4, 8, 1, &key, c.tie, order, c.threads),
              orderExpected)
        << c.why;
  }
  // The thread count is bad in both calls here, yet the null pointer must be the error reported.
  EXPECT_EQ(SortOrderKeysThreads(table.data(), 4, 8, 1, &key, 0, nullptr, -1), SORT_NULL_ORDER);
  EXPECT_EQ(QuickSortFastKeysThreads(nullptr, 4, 8, 1, &key, 0, nullptr, 0, 32, -1),
            SORT_NULL_TABLE);
}

// Fails one allocation after another, as in the order tests, but a failed allocation need not fail
// the sort. Each round must end either with SORT_OK and the one-thread table, or with
// SORT_OUT_OF_MEMORY and both table and mark as passed.
TEST(SortThreads, EveryAllocationFailureIsReportedAndLeavesTheTableAsPassed) {
  const Table input = MakeTable(Distributions()[0], Count);
  const std::vector<SortKey>& keys = KeyLists[0];
  Table single = input;
  ASSERT_EQ(QuickSortFastKeys(single.data(), Length, Count, 2, keys.data(), 0, nullptr, -1, 32),
            SORT_OK);
  int failures = 0;
  for (int n = 1;; ++n) {
    FailingAllocator::callsUntilFailure = n;
    FailingAllocator::calls = 0;
    sort::SetAllocationHooks(FailingAllocator::Allocate, FailingAllocator::Release);
    Table table = input;
    int32_t mark = 9;
    const int32_t status =
        QuickSortFastKeysThreads(table.data(), Length, Count, 2, keys.data(), 1, &mark, -1, 32, 2);
    sort::SetAllocationHooks(nullptr, nullptr);
    EXPECT_TRUE(FailingAllocator::live.empty()) << "failure " << n;
    if (FailingAllocator::calls < n) {
      EXPECT_EQ(status, SORT_OK);
      break;
    }
    if (status == SORT_OK) {  // the record buffers of the second thread: moved on one
      EXPECT_TRUE(table == single) << "failure " << n;
      // Such a round is not counted in failures, which holds just the rounds that reported running
      // out of memory.
      continue;
    }
    ++failures;
    EXPECT_EQ(status, SORT_OUT_OF_MEMORY) << "failure " << n;
    EXPECT_TRUE(table == input) << "failure " << n;
    EXPECT_EQ(mark, 9);
  }
  EXPECT_GE(failures, 3);  // the radix sort's areas
}

}  // namespace
}  // namespace fixrec::test
