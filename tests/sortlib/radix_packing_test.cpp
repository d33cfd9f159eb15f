// The radix sort's packing of a key's differing bytes into one window, judged from a
// sample of the records: a record the sample skipped that differs outside the packed
// bytes must send the sort the usual way, with the same order as a stable sort, on one
// thread and on several.
#include <gtest/gtest.h>

#include <utility>

#include "sort_test_support.h"
#include "sortlib/radix_sort.h"

namespace fixrec::test {
namespace {

constexpr size_t Length = 20;    // a 16-byte key, then the stamp
constexpr size_t Count = 70000;  // enough for two threads to share the work

// Records whose keys differ only in bytes 4..7 and 12..15 (the low halves of the key's two
// windows, eight bytes in all: they pack), with record 1, which no sample reads, given
// a different byte at `oddByte` (none when negative).
Table PackableTable(int oddByte) {
  std::mt19937 random(31);
  Table table = RandomTable(random, Length, Count, 3);
  for (size_t i = 0; i < Count; ++i) {
    std::memset(&table[i * Length], 'p', 4);
    std::memset(&table[i * Length + 8], 'q', 4);
  }
  if (oddByte >= 0) table[1 * Length + static_cast<size_t>(oddByte)] = 'z';
  StampIndices(table, Length);
  return table;
}

TEST(RadixPacking, ARecordTheSampleMissedStillGetsItsPlace) {
  const std::vector<SortKey> keys = {{0, 16, SORT_KEY_CHARACTERS, SORT_ASCENDING}};
  struct Case {
    const char* why;
    int oddByte;
  };
  const Case cases[] = {
      {"every record packs", -1},
      {"differs above the span of the first window", 0},
      {"differs above the span of the second window", 9},
      {"differs inside a span: still packs", 5},
  };
  for (const Case& c : cases) {
    const Table table = PackableTable(c.oddByte);
    for (auto [tie, threads] : {std::pair{-1, 1}, {1, 1}, {-1, 2}, {1, 2}}) {
      const sort::SortContext context = sort::MakeRecordContext(
          const_cast<uint8_t*>(table.data()), Length, Count, 1, keys.data(), 0, nullptr);
      sort::SortedIndices sorted;
      sort::WorkerThreads group(threads);
      ASSERT_EQ(sort::RadixSortIndices(context, tie, group, sorted), SORT_OK) << c.why;
      std::vector<int32_t> expected = StableOrder(table, Length, keys);
      if (tie == 1) {  // equal keys (the table has some) in reverse
        Table reversed(table.size());
        for (size_t i = 0; i < Count; ++i) {
          std::memcpy(&reversed[i * Length], &table[(Count - 1 - i) * Length], Length);
        }
        expected = StableOrder(reversed, Length, keys);
        for (int32_t& index : expected) index = static_cast<int32_t>(Count - 1) - index;
      }
      const std::vector<int32_t> got(sorted.indices, sorted.indices + Count);
      EXPECT_TRUE(got == expected) << c.why << ", tie " << tie << ", threads " << threads;
    }
  }
}

}  // namespace
}  // namespace fixrec::test
