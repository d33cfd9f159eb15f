// Moving records into a given order on several threads: the cycles of the order are cut at
// every 64th position and walked in segments, and cycles that miss every cut are moved
// apart, the long ones last; the table and marks must come out as one thread leaves them.
#include "sortlib/apply_permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include "sort_test_support.h"

namespace fixrec::test {
namespace {

constexpr size_t Length = 12;
constexpr uint32_t Count = 70001;  // enough for three threads to share the moves

// order[p]: the record that belongs at position p.
using Order = std::vector<uint32_t>;

Order Identity() {
  Order order(Count);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

// One cycle through every position from `from` on that is no multiple of 64, longer than
// any check of its smallest position, and every other position in place.
Order OneLongCycleOffTheCuts(uint32_t from = 0) {
  Order off;
  for (uint32_t p = from; p < Count; ++p) {
    if (p % 64 != 0) off.push_back(p);
  }
  Order order = Identity();
  for (size_t k = 0; k < off.size(); ++k) order[off[k]] = off[(k + 1) % off.size()];
  return order;
}

TEST(ApplyPermutation, EveryThreadCountMovesRecordsAndMarksAsOneThreadDoes) {
  struct Case {
    const char* name;
    Order order;
  };
  std::vector<Case> cases;
  cases.push_back({"in place", Identity()});
  Order reversed = Identity();
  std::reverse(reversed.begin(), reversed.end());
  cases.push_back({"reversed: pairs, some through no cut", reversed});
  Order shuffled = Identity();
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  cases.push_back({"shuffled: a few long cycles", shuffled});
  Order swapped = Identity();
  for (uint32_t p = 0; p + 1 < Count; p += 2) std::swap(swapped[p], swapped[p + 1]);
  cases.push_back({"neighbours swapped: short cycles through no cut", swapped});
  Order rotated = Identity();
  std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
  cases.push_back({"rotated by one: one cycle through every cut", rotated});
  cases.push_back({"one long cycle through no cut", OneLongCycleOffTheCuts()});
  cases.push_back({"one long cycle through no cut, in the last thread's share only",
                   OneLongCycleOffTheCuts(Count - Count / 4)});

  std::mt19937 random(9);
  const Table input = RandomTable(random, Length, Count);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table expected(input.size());
    for (size_t p = 0; p < Count; ++p) {
      std::memcpy(&expected[p * Length], &input[c.order[p] * Length], Length);
    }
    const std::vector<int32_t> startMarks = {0, 63, 64, 35000, 70000, 70001};
    std::vector<int32_t> expectedMarks = startMarks;
    for (size_t p = 0; p < Count; ++p) {
      for (size_t m = 0; m < startMarks.size(); ++m) {
        if (static_cast<uint32_t>(startMarks[m]) == c.order[p]) {
          expectedMarks[m] = static_cast<int32_t>(p);
        }
      }
    }
    for (size_t threads : {1, 2, 3}) {
      Table table = input;
      Order indices = c.order;
      std::vector<int32_t> marks = startMarks;
      sort::WorkerThreads group(threads);
      ASSERT_EQ(sort::ApplyPermutation(indices.data(), table.data(), Length, Count, marks.data(),
                                       static_cast<int32_t>(marks.size()), group),
                SORT_OK);
      EXPECT_TRUE(table == expected) << threads << " threads";
      EXPECT_EQ(marks, expectedMarks) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace fixrec::test
