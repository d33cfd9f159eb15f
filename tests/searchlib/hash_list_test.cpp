/*
 * Checks a list of record addresses kept in numbered buckets, from setup through addition and
 * walking to release. Nodes come from one pool sized by HashListInit, so additions to different
 * buckets draw on the same capacity. The walk position is stored in the list: HashListFirst sets
 * it and HashListNext moves it on, so a list carries one walk at a time. Calls answer with a
 * return value and with HashLastError, which several tests first set to a different code to prove
 * that the call wrote it.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "search_test_support.h"

namespace {

using fixrec::test::WalkBucket;

// A list set up for a few records, released after each test.
class HashListTest : public ::testing::Test {
 protected:
  // Four nodes against eight records in records_ lets a test run past the capacity with a record
  // to spare.
  void SetUp() override { ASSERT_EQ(HashListInit(&list_, 4), 1); }
  void TearDown() override { HashListFree(&list_); }

  HashList list_;
  std::array<int, 8> records_{};
};

TEST(HashListInit, RefusesNullListAndCapacityBelowOne) {
  struct Case {
    bool nullList;
    int32_t capacity;
    const char* reason;
  };
  const Case cases[] = {
      {true, 10, "null list"},
      {false, 0, "capacity 0"},
      {false, -1, "negative capacity"},
      {false, INT32_MIN, "smallest capacity"},
  };
  for (const Case& c : cases) {
    fixrec::test::AllocationProbe probe;
    HashList list;
    HashLastError = HASH_OK;
    EXPECT_EQ(HashListInit(c.nullList ? nullptr : &list, c.capacity), 0) << c.reason;
    EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER) << c.reason;
    EXPECT_EQ(probe.calls(), 0) << c.reason << ": nothing is obtained";
    // The null case never passes this list to HashListInit, so its fields are still uninitialized
    // and must not be released. In the other cases the refused call has to leave the list in a
    // state that HashListFree accepts.
    if (!c.nullList) {
      EXPECT_EQ(HashListFree(&list), 1) << c.reason << ": releasing a failed list is harmless";
    }
  }
}

TEST(HashListInit, SetsUpAnEmptyListAndReportsSuccess) {
  HashList list;
  HashLastError = HASH_BAD_PARAMETER;
  ASSERT_EQ(HashListInit(&list, 3), 1);
  EXPECT_EQ(HashLastError, HASH_OK);
  EXPECT_EQ(list.capacity, 3);
  // The pool is handed out from nextFree up to poolEnd, one past the last node, so three nodes are
  // available here.
  EXPECT_EQ(list.nextFree, list.nodes);
  EXPECT_EQ(list.poolEnd, list.nodes + 3);
  EXPECT_EQ(list.cursor, nullptr);
  for (int b : {0, 1, 65535}) {
    EXPECT_EQ(list.buckets[b].first, nullptr);
    // The tail of an empty bucket holds the address of that bucket's own first field.
    EXPECT_EQ(list.buckets[b].tail, &list.buckets[b].first);
  }
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(list.nodes[n].record, nullptr);
    EXPECT_EQ(list.nodes[n].next, nullptr);
  }
  HashListFree(&list);
}

TEST_F(HashListTest, WalksABucketInTheOrderOfAddition) {
  ASSERT_EQ(HashListAdd(&list_, 7, &records_[2]), 1);
  EXPECT_EQ(HashLastError, HASH_OK);
  ASSERT_EQ(HashListAdd(&list_, 9, &records_[5]), 1);
  ASSERT_EQ(HashListAdd(&list_, 7, &records_[0]), 1);
  ASSERT_EQ(HashListAdd(&list_, 7, &records_[1]), 1);

  EXPECT_EQ(WalkBucket(list_, 7), (std::vector<void*>{&records_[2], &records_[0], &records_[1]}));
  EXPECT_EQ(WalkBucket(list_, 9), (std::vector<void*>{&records_[5]}));
  EXPECT_TRUE(WalkBucket(list_, 8).empty());
}

// Capacity counts nodes over the whole list, not per bucket: after four additions to bucket 65535,
// the still empty bucket 0 is refused too.
TEST_F(HashListTest, TheAdditionBeyondCapacityFailsAndChangesNothing) {
  for (int k = 0; k < 4; ++k) ASSERT_EQ(HashListAdd(&list_, 65535, &records_[k]), 1);
  HashNode* const nextFree = list_.nextFree;
  EXPECT_EQ(HashListAdd(&list_, 65535, &records_[4]), 0);
  EXPECT_EQ(HashLastError, HASH_LIST_FULL);
  EXPECT_EQ(HashListAdd(&list_, 0, &records_[4]), 0);
  EXPECT_EQ(HashLastError, HASH_LIST_FULL);
  EXPECT_EQ(list_.nextFree, nextFree);
  EXPECT_EQ(WalkBucket(list_, 65535),
            (std::vector<void*>{&records_[0], &records_[1], &records_[2], &records_[3]}));
  EXPECT_TRUE(WalkBucket(list_, 0).empty());
}

// A null result is therefore ambiguous: it can be a registered null record or the end of the walk.
// HashLastError tells them apart, being HASH_END_OF_LIST at the end.
TEST_F(HashListTest, NullRecordsAreRegisteredAndWalked) {
  ASSERT_EQ(HashListAdd(&list_, 3, nullptr), 1);
  ASSERT_EQ(HashListAdd(&list_, 3, &records_[1]), 1);
  EXPECT_EQ(WalkBucket(list_, 3), (std::vector<void*>{nullptr, &records_[1]}));
}

TEST_F(HashListTest, TheEndOfAWalkIsReportedAgainAndAgain) {
  ASSERT_EQ(HashListAdd(&list_, 1, &records_[0]), 1);
  EXPECT_EQ(HashListFirst(&list_, 1), &records_[0]);
  EXPECT_EQ(HashLastError, HASH_OK);
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(HashListNext(&list_), nullptr);
    EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  }
}

TEST_F(HashListTest, FirstOnAnEmptyBucketKeepsTheWalkUnderWay) {
  ASSERT_EQ(HashListAdd(&list_, 1, &records_[0]), 1);
  ASSERT_EQ(HashListAdd(&list_, 1, &records_[1]), 1);
  ASSERT_EQ(HashListFirst(&list_, 1), &records_[0]);
  // A lookup that finds its bucket empty must not move the stored position, so the next step still
  // yields the second record of bucket 1.
  EXPECT_EQ(HashListFirst(&list_, 2), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
  EXPECT_EQ(HashListNext(&list_), &records_[1]);
  EXPECT_EQ(HashLastError, HASH_OK);
}

TEST_F(HashListTest, FirstAbandonsAnEarlierWalk) {
  ASSERT_EQ(HashListAdd(&list_, 1, &records_[0]), 1);
  ASSERT_EQ(HashListAdd(&list_, 1, &records_[1]), 1);
  ASSERT_EQ(HashListAdd(&list_, 2, &records_[2]), 1);
  ASSERT_EQ(HashListFirst(&list_, 1), &records_[0]);
  ASSERT_EQ(HashListFirst(&list_, 2), &records_[2]);
  // Bucket 1 still has a second record, but the walk now belongs to bucket 2, whose single record
  // has been returned.
  EXPECT_EQ(HashListNext(&list_), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
}

TEST(HashList, NullListIsRefusedByEveryOperation) {
  HashLastError = HASH_OK;
  EXPECT_EQ(HashListAdd(nullptr, 0, nullptr), 0);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  HashLastError = HASH_OK;
  EXPECT_EQ(HashListFirst(nullptr, 0), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  HashLastError = HASH_OK;
  EXPECT_EQ(HashListNext(nullptr), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  HashLastError = HASH_OK;
  EXPECT_EQ(HashListFree(nullptr), 0);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
}

TEST(HashListFree, ReleasesEverythingAndIsHarmlessTwice) {
  fixrec::test::AllocationProbe probe;
  HashList list;
  ASSERT_EQ(HashListInit(&list, 2), 1);
  int record = 0;
  ASSERT_EQ(HashListAdd(&list, 5, &record), 1);
  // The second pass releases a list that is already released, and must again return 1 and replace
  // the preset code with HASH_OK.
  for (int time = 0; time < 2; ++time) {
    HashLastError = HASH_BAD_PARAMETER;
    EXPECT_EQ(HashListFree(&list), 1);
    EXPECT_EQ(HashLastError, HASH_OK);
    EXPECT_EQ(list.buckets, nullptr);
    EXPECT_EQ(list.nodes, nullptr);
    EXPECT_EQ(probe.live(), 0);
  }
  EXPECT_EQ(record, 0);  // registered records are not touched
}

TEST(HashListFree, AReleasedListRefusesAdditionsAndWalks) {
  HashList list;
  ASSERT_EQ(HashListInit(&list, 2), 1);
  int record = 0;
  ASSERT_EQ(HashListAdd(&list, 5, &record), 1);
  ASSERT_EQ(HashListFirst(&list, 5), &record);
  ASSERT_EQ(HashListFree(&list), 1);
  // After release the refusals carry different codes: an addition reports a full list, a first
  // lookup a bad parameter, and a next step the end of the list.
  EXPECT_EQ(HashListAdd(&list, 5, &record), 0);
  EXPECT_EQ(HashLastError, HASH_LIST_FULL);
  EXPECT_EQ(HashListFirst(&list, 5), nullptr);
  EXPECT_EQ(HashLastError, HASH_BAD_PARAMETER);
  EXPECT_EQ(HashListNext(&list), nullptr);
  EXPECT_EQ(HashLastError, HASH_END_OF_LIST);
}

}  // namespace
