// Tables that arrive in order, in reverse, or neither: every tie order gives exactly
// what it defines, marks follow their records, and tie order 0 is repeatable and leaves
// a table already in order as it is.
#include <gtest/gtest.h>

#include "distributions.h"
#include "sort_test_support.h"

namespace fixrec::test {
namespace {

// 16-byte records: eight bytes of 'a', the value as a big-endian number (so that the
// character key orders it like the integer key), then the record's stamp.
constexpr size_t Length = 16;

Table MakeTable(const Distribution& distribution, uint32_t n) {
  Table table(n * Length, 'a');
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = distribution.value(i, n);
    uint8_t* record = &table[i * Length];
    for (int k = 0; k < 4; ++k) record[8 + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
  }
  StampIndices(table, Length);
  return table;
}

// Indices in the order the tie order defines: a stable sort from the input order, or
// (tie 1) from the reverse.
std::vector<int32_t> TieOrderIndices(const Table& table, const std::vector<SortKey>& keys,
                                     int32_t tie) {
  if (tie <= 0) return StableOrder(table, Length, keys);
  const size_t n = table.size() / Length;
  Table reversed(table.size());
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&reversed[i * Length], &table[(n - 1 - i) * Length], Length);
  }
  std::vector<int32_t> order = StableOrder(reversed, Length, keys);
  for (int32_t& index : order) index = static_cast<int32_t>(n - 1) - index;
  return order;
}

const std::vector<std::vector<SortKey>> KeyLists = {
    {{8, 4, SORT_KEY_CHARACTERS, SORT_ASCENDING}},
    {{8, 4, SORT_KEY_CHARACTERS, SORT_DESCENDING}},
    {{8, 4, SORT_KEY_UNSIGNED_BE, SORT_DESCENDING}},  // read with one load before the key
    {{0, 12, SORT_KEY_CHARACTERS, SORT_ASCENDING}},   // beyond one window, top bytes equal
};

TEST(InputRuns, EveryTieOrderGivesWhatItDefinesOnEveryDistribution) {
  for (uint32_t n : {1u, 2u, 3u, 101u, 2001u}) {
    for (const Distribution& distribution : Distributions()) {
      const Table input = MakeTable(distribution, n);
      for (size_t list = 0; list < KeyLists.size(); ++list) {
        const std::vector<SortKey>& keys = KeyLists[list];
        for (int32_t tie : {-1, 0, 1}) {
          SCOPED_TRACE(::testing::Message()
                       << distribution.name << ", n " << n << ", keys " << list << ", tie " << tie);
          Table table = input;
          std::vector<int32_t> marks = {0, static_cast<int32_t>(n / 2), static_cast<int32_t>(n - 1),
                                        static_cast<int32_t>(n)};
          const std::vector<int32_t> before = marks;
          ASSERT_EQ(QuickSortFastKeys(table.data(), Length, n, static_cast<int32_t>(keys.size()),
                                      keys.data(), 4, marks.data(), tie, 32),
                    SORT_OK);
          for (size_t m = 0; m < 3; ++m) EXPECT_EQ(StampAt(table, Length, marks[m]), before[m]);
          EXPECT_EQ(marks[3], before[3]);  // beyond the table
          std::vector<int32_t> order(n);
          ASSERT_EQ(SortOrderKeys(input.data(), Length, n, static_cast<int32_t>(keys.size()),
                                  keys.data(), tie, order.data()),
                    SORT_OK);
          EXPECT_EQ(Permute(input, Length, order), table);
          if (tie != 0) {
            EXPECT_EQ(table, Permute(input, Length, TieOrderIndices(input, keys, tie)));
            continue;
          }
          EXPECT_TRUE(InOrder(table, Length, keys));
          EXPECT_TRUE(SameRecords(table, input, Length));
          if (InOrder(input, Length, keys)) {
            EXPECT_EQ(table, input);
            EXPECT_EQ(marks, before);
          }
          Table again = input;
          ASSERT_EQ(QuickSortFastKeys(again.data(), Length, n, static_cast<int32_t>(keys.size()),
                                      keys.data(), 0, nullptr, 0, 32),
                    SORT_OK);
          EXPECT_EQ(again, table);
        }
      }
    }
  }
}

// A long table in order (or in reverse) but for one pair of neighbours, wherever the pair
// lies: among the first pairs, which the calling thread checks alone, at the start or end
// of a piece that another thread checks, or last. Every thread count must find it and sort;
// the table without the pair is taken as it is.
TEST(InputRuns, OnePairOutOfPlaceInALongTableIsFoundOnEveryThreadCount) {
  constexpr uint32_t N = 200003;
  const std::vector<SortKey>& keys =
      KeyLists[2];  // descending: a table of rising values is reversed
  const uint32_t noPair = 0;
  for (bool rising : {true, false}) {
    for (uint32_t pair : {noPair, 3u, 32770u, 32771u, 98306u, 98307u, N / 2, N - 1}) {
      const Distribution values{"rising or falling",
                                [rising](uint32_t i, uint32_t n) { return rising ? i : n - i; }};
      Table input = MakeTable(values, N);
      if (pair != noPair) {  // the values of the pair exchanged, the stamps kept
        for (int k = 0; k < 4; ++k) {
          std::swap(input[(pair - 1) * Length + 8 + k], input[pair * Length + 8 + k]);
        }
      }
      for (int32_t tie : {-1, 1}) {
        const Table expected = Permute(input, Length, TieOrderIndices(input, keys, tie));
        for (int32_t threads : {1, 4, 15}) {
          SCOPED_TRACE(::testing::Message() << (rising ? "rising" : "falling") << ", pair " << pair
                                            << ", tie " << tie << ", " << threads << " threads");
          Table table = input;
          ASSERT_EQ(QuickSortFastKeysThreads(table.data(), Length, N, 1, keys.data(), 0, nullptr,
                                             tie, 32, threads),
                    SORT_OK);
          EXPECT_TRUE(table == expected);
          std::vector<int32_t> order(N);
          ASSERT_EQ(SortOrderKeysThreads(input.data(), Length, N, 1, keys.data(), tie, order.data(),
                                         threads),
                    SORT_OK);
          EXPECT_TRUE(Permute(input, Length, order) == expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace fixrec::test
