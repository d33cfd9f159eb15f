/*
 * Checks the packing of a HashList into one array of record addresses, where each bucket's run is
 * followed by a null. PackedIndexBuild reads the list and gives back a separate index,
 * PackedIndexBucket returns the start and count of a run, and PackedIndexFree releases the index.
 * Later changes to the list, even its release, do not reach the index.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "search_test_support.h"

namespace {

// The records of one bucket run, read up to (not including) its closing null.
std::vector<void*> BucketRun(const PackedIndex* index, uint16_t bucket) {
  int32_t count = -1;
  void* const* slot = PackedIndexBucket(index, bucket, &count);
  // The run is cut off by the reported count, not by looking for a null, so a null record within
  // it would not shorten the result.
  return std::vector<void*>(slot, slot + count);
}

class PackedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(HashListInit(&list_, 16), 1); }
  void TearDown() override { HashListFree(&list_); }

  HashList list_;
  std::array<int, 16> records_{};
};

TEST_F(PackedIndexTest, AnEmptyListGivesOnlyEmptyBucketsEachClosedByANull) {
  PackedIndex* index = PackedIndexBuild(&list_);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(HashLastError, HASH_OK);
  void* const* previous = nullptr;
  for (int b = 0; b < HASH_BUCKET_COUNT; ++b) {
    int32_t count = -1;
    void* const* slot = PackedIndexBucket(index, static_cast<uint16_t>(b), &count);
    ASSERT_EQ(count, 0) << b;
    ASSERT_EQ(*slot, nullptr) << b;
    if (previous != nullptr) {
      // An empty bucket takes up one slot, its closing null, so the runs of neighboring buckets
      // start exactly one slot apart.
      ASSERT_EQ(slot, previous + 1) << b;
    }
    previous = slot;
  }
  EXPECT_EQ(PackedIndexFree(index), 1);
}

TEST_F(PackedIndexTest, RunsKeepTheOrderOfAdditionAndStandInBucketOrder) {
  // r1, r2, r3 into bucket 40 with others between; one record each in 0 and 65535.
  ASSERT_EQ(HashListAdd(&list_, 40, &records_[1]), 1);
  ASSERT_EQ(HashListAdd(&list_, 65535, &records_[9]), 1);
  ASSERT_EQ(HashListAdd(&list_, 40, &records_[2]), 1);
  ASSERT_EQ(HashListAdd(&list_, 0, &records_[8]), 1);
  ASSERT_EQ(HashListAdd(&list_, 40, &records_[3]), 1);
  ASSERT_EQ(HashListFirst(&list_, 40), &records_[1]);  // a walk under way

  PackedIndex* index = PackedIndexBuild(&list_);
  ASSERT_NE(index, nullptr);
  // A successful build ends the list's own walk, so callers must begin again with HashListFirst.
  EXPECT_EQ(list_.cursor, nullptr);

  int32_t count = -1;
  void* const* slot = PackedIndexBucket(index, 40, &count);
  EXPECT_EQ(count, 3);
  // Reads one slot past the count to include the closing null.
  EXPECT_EQ(std::vector<void*>(slot, slot + 4),
            (std::vector<void*>{&records_[1], &records_[2], &records_[3], nullptr}));
  EXPECT_EQ(BucketRun(index, 0), (std::vector<void*>{&records_[8]}));
  EXPECT_EQ(BucketRun(index, 65535), (std::vector<void*>{&records_[9]}));

  // Runs are laid out in ascending bucket order, one null after each: the
  // slot array holds n + 65536 entries from bucket 0's run to bucket 65535's null.
  void* const* first = PackedIndexBucket(index, 0, nullptr);
  void* const* last = PackedIndexBucket(index, 65535, &count);
  // The last run starts at last and holds one record and its null, so last + count + 1 is the end
  // of the array: 5 records and 65536 nulls make 65541 slots.
  EXPECT_EQ(last + count + 1 - first, 5 + HASH_BUCKET_COUNT);
  // Bucket 41 is empty, yet it has its own place right after bucket 40's three records and null.
  EXPECT_EQ(PackedIndexBucket(index, 41, nullptr), slot + 4);
  EXPECT_EQ(PackedIndexFree(index), 1);
}

TEST_F(PackedIndexTest, LaterAdditionsAreAbsentAndTheIndexOutlivesTheList) {
  ASSERT_EQ(HashListAdd(&list_, 7, &records_[0]), 1);
  PackedIndex* index = PackedIndexBuild(&list_);
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(HashListAdd(&list_, 7, &records_[1]), 1);
  ASSERT_EQ(HashListAdd(&list_, 8, &records_[2]), 1);
  // TearDown releases the list a second time, which HashListFree accepts.
  ASSERT_EQ(HashListFree(&list_), 1);
  EXPECT_EQ(BucketRun(index, 7), (std::vector<void*>{&records_[0]}));
  EXPECT_TRUE(BucketRun(index, 8).empty());
  EXPECT_EQ(PackedIndexFree(index), 1);
}

TEST_F(PackedIndexTest, BucketLookupAndKeyHashLeaveTheCodeAlone) {
  PackedIndex* index = PackedIndexBuild(&list_);
  ASSERT_NE(index, nullptr);
  // A preset code other than HASH_OK also reveals a call that merely resets it to success.
  HashLastError = HASH_LIST_FULL;
  int32_t count = -1;
  PackedIndexBucket(index, 1, &count);
  KeyHash("abc", 3);
  EXPECT_EQ(HashLastError, HASH_LIST_FULL);
  PackedIndexFree(index);
}

TEST(PackedIndex, NullArgumentsAreRefused) {
  HashLastError = HASH_OK;
  EXPECT_EQ(PackedIndexBuild(nullptr), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  HashLastError = HASH_OK;
  EXPECT_EQ(PackedIndexFree(nullptr), 0);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);

  HashList released;
  ASSERT_EQ(HashListInit(&released, 1), 1);
  ASSERT_EQ(HashListFree(&released), 1);
  // A released list is refused like a null one, not packed as an empty list.
  EXPECT_EQ(PackedIndexBuild(&released), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
}

}  // namespace
