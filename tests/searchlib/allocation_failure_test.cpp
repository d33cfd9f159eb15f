// Fails every allocation of the three operations that obtain memory, one after
// the other, and checks that each failure is reported and leaves nothing behind.
#include <gtest/gtest.h>

#include <array>

#include "search_test_support.h"

namespace {

using fixrec::test::AllocationProbe;

TEST(OutOfMemory, HashListInitFailsCleanlyAtEachAllocation) {
  int64_t failures = 0;
  for (int64_t k = 1;; ++k) {
    AllocationProbe probe(k);
    HashList list;
    HashLastError = HASH_OK;
    if (HashListInit(&list, 100) == 1) {
      EXPECT_LT(probe.calls(), k);
      HashListFree(&list);
      break;
    }
    ++failures;
    EXPECT_EQ(HashLastError, HASH_OUT_OF_MEMORY) << k;
    EXPECT_EQ(list.buckets, nullptr) << k;
    EXPECT_EQ(list.nodes, nullptr) << k;
    EXPECT_EQ(probe.live(), 0) << k;
    EXPECT_EQ(HashListFree(&list), 1) << k;
  }
  EXPECT_EQ(failures, 2);  // the bucket table and the node pool
}

TEST(OutOfMemory, PackedIndexBuildFailsCleanlyAtEachAllocation) {
  std::array<int, 3> records{};
  int64_t failures = 0;
  for (int64_t k = 1;; ++k) {
    HashList list;
    ASSERT_EQ(HashListInit(&list, 3), 1);
    for (int& r : records) ASSERT_EQ(HashListAdd(&list, 12, &r), 1);
    ASSERT_EQ(HashListFirst(&list, 12), &records[0]);
    AllocationProbe failing(k);  // counts the packing's allocations only
    PackedIndex* index = PackedIndexBuild(&list);
    if (index != nullptr) {
      EXPECT_EQ(PackedIndexFree(index), 1);
      EXPECT_EQ(failing.live(), 0);
      HashListFree(&list);
      break;
    }
    ++failures;
    EXPECT_EQ(HashLastError, HASH_OUT_OF_MEMORY) << k;
    EXPECT_EQ(failing.live(), 0) << k;
    // The list is untouched: its walk goes on.
    EXPECT_EQ(HashListNext(&list), &records[1]) << k;
    HashListFree(&list);
  }
  EXPECT_EQ(failures, 2);  // the index with its bucket table, and the slots
}

TEST(OutOfMemory, HashSearchBuildFailsCleanlyAtEachAllocation) {
  fixrec::test::RecordTable table(8, 20);
  for (int32_t k = 0; k < 20; ++k)
    table.setKey(k, 2, k % 3 == 0 ? "same" : std::to_string(k + 1000));
  int64_t failures = 0;
  for (int64_t k = 1;; ++k) {
    AllocationProbe probe(k);
    HashSearch* search = HashSearchBuild(table.bytes.data(), 8, 20, 2, 4);
    if (search != nullptr) {
      EXPECT_EQ(HashLastError, HASH_OK);
      EXPECT_EQ(fixrec::test::FindAll(search, "same", 4).size(), 7u);
      HashSearchFree(search);
      EXPECT_EQ(probe.live(), 0);
      break;
    }
    ++failures;
    EXPECT_EQ(HashLastError, HASH_OUT_OF_MEMORY) << k;
    EXPECT_EQ(probe.live(), 0) << k;
  }
  EXPECT_EQ(failures, 3);  // the handle, its slot table and its record links
}

TEST(OutOfMemory, ImpossibleSizesAreRefusedWithoutAsking) {
  AllocationProbe probe;
  EXPECT_EQ(fixrec::search::CheckedBytes(SIZE_MAX / 2 + 1, 2), SIZE_MAX);
  EXPECT_EQ(fixrec::search::CheckedBytes(3, 5), 15u);
  EXPECT_EQ(fixrec::search::AllocateBlock(SIZE_MAX / 8, 16, false), nullptr);
  EXPECT_EQ(fixrec::search::AllocateBlock(size_t{1} << 41, 1, true), nullptr);
  EXPECT_EQ(probe.calls(), 0);
}

}  // namespace
