// How the memory limit is divided, and how records are cut into pieces the library can
// take (its counts are 32-bit; files may hold more records than that).
#include "filesort/memory_plan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "filesort/file_error.h"
#include "metered_allocator.h"
#include "sortlib/sort_internal.h"

namespace fixrec::filesort {
namespace {

TEST(PlanPieces, NoPieceExceedsTheLibraryCountsEvenBeyondTwoToThe31Records) {
  struct Case {
    uint64_t records;
    unsigned threads;
    size_t pieces;
  };
  const Case cases[] = {
      {0, 4, 0},
      {1, 4, 1},                  // never an empty piece
      {10, 3, 3},                 // 4 + 3 + 3
      {uint64_t{1} << 31, 1, 2},  // one more than the library takes
      {5'000'000'000ULL, 2, 3},   // 64-bit counts
      {5'000'000'000ULL, 8, 8},
      {uint64_t{1} << 40, 2, 513},
  };
  for (const Case& c : cases) {
    const std::vector<uint64_t> pieces = PlanPieces(c.records, c.threads);
    EXPECT_EQ(pieces.size(), c.pieces) << c.records;
    EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), uint64_t{0}), c.records);
    for (uint64_t piece : pieces) {
      EXPECT_GE(piece, 1u);
      EXPECT_LE(piece, MaxRecordsPerLibraryCall);
      EXPECT_LE(piece - pieces.back(), 1u);  // as equal as possible
    }
  }
}

TEST(PlanMemory, EveryPhaseFitsTheBudget) {
  struct Case {
    size_t budget, recordLength, work;
    unsigned threads;
  };
  const Case cases[] = {
      {size_t{28} << 20, 100, 46, 2},
      {32 << 10, 16, 36, 3},
      {size_t{8} << 30, 1048576, 32, 8},
      {500, 100, 20, 1},
  };
  for (const Case& c : cases) {
    const MemoryPlan plan = PlanMemory(c.budget, c.recordLength, c.work, c.threads);
    const size_t writers = plan.writeBuffer * c.threads;
    EXPECT_GE(plan.writeBuffer, c.recordLength);
    EXPECT_GE(plan.blockRecords, 1u);
    EXPECT_LE(plan.blockRecords * (c.recordLength + c.work) + writers, c.budget);
    EXPECT_GE(plan.fanIn, 2u);
    EXPECT_LE(plan.fanIn, MaxFanIn);
    for (size_t sources : {size_t{2}, plan.fanIn}) {
      const size_t each = plan.RunBuffer(sources, c.recordLength);
      EXPECT_GE(each, c.recordLength);
      EXPECT_EQ(each % c.recordLength, 0u);
      EXPECT_LE(sources * each + plan.writeBuffer, c.budget);
    }
  }
}

TEST(PlanMemory, RefusesABudgetBelowTwoRecordsBesidesTheWriter) {
  EXPECT_THROW(PlanMemory(250, 100, 20, 1), FileError);  // 100 to write, 150 left
  EXPECT_THROW(PlanMemory(400, 100, 20, 3), FileError);  // three writers
}

// The block is sized by this figure: below the library's need the sort of a block would
// run out of memory under the limit. Measured through the library's allocation seam.
TEST(SortWorkPerRecord, CoversTheLibrarysWorkMemoryForEveryKeyWidthAndTieOrder) {
  const size_t length = 40;
  const size_t count = 20000;
  std::vector<uint8_t> table(length * count);
  std::mt19937 random(3);
  for (auto& b : table) b = static_cast<uint8_t>(random() % 3);  // many equal keys
  const SortKey text10{0, 10, SORT_KEY_CHARACTERS, 0};
  const SortKey int3{10, 3, SORT_KEY_SIGNED, 1};
  const SortKey uint4{0, 4, SORT_KEY_UNSIGNED, 0};
  const SortKey text30{5, 30, SORT_KEY_CHARACTERS, 1};
  const std::vector<std::vector<SortKey>> keyLists = {{uint4}, {text10}, {text10, int3}, {text30}};
  std::vector<int32_t> order(count);
  for (const auto& keys : keyLists) {
    for (int32_t tie : {SORT_TIE_SPEED, SORT_TIE_INPUT_ORDER, SORT_TIE_REVERSE_ORDER}) {
      test::MeteredAllocator::peak = 0;
      sort::SetAllocationHooks(test::MeteredAllocator::Allocate, test::MeteredAllocator::Release);
      const int32_t status =
          SortOrderKeys(table.data(), static_cast<int32_t>(length), static_cast<int32_t>(count),
                        static_cast<int32_t>(keys.size()), keys.data(), tie, order.data());
      sort::SetAllocationHooks(nullptr, nullptr);
      ASSERT_EQ(status, SORT_OK);
      // Beyond the per-record arrays: samples, bounds and the key plan, a few KiB.
      EXPECT_LE(test::MeteredAllocator::peak, SortWorkPerRecord * count + 8192)
          << keys.size() << " keys, tie " << tie;
    }
  }
}

}  // namespace
}  // namespace fixrec::filesort
