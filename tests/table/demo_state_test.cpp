/*
 * Checks which fields ResetDemoState sets and which it leaves, and that a copied table block is
 * independent of its source. The reset tests first fill the state with values other than the
 * defaults, so a default seen afterwards must come from the reset, and a kept value must have
 * survived it.
 */
#include "table/demo_state.h"

#include <gtest/gtest.h>

namespace fixrec {
namespace {

TEST(DemoStateTest, ResetSetsTheDefaultsAndFreesTheBlocks) {
  DemoState state;
  state.Table = TableBlock::Allocate(3);
  state.QuickResult = TableBlock::Allocate(2);
  state.PickupResult = TableBlock::Allocate(1);
  state.BubbleResult = TableBlock::Allocate(1);
  state.TableState = ListingState::Listed;
  state.QuickState = ListingState::Pending;
  state.PickupState = ListingState::Listed;
  state.BubbleState = ListingState::Pending;
  state.RecordCount = 3;
  state.KeyCount = 2;
  state.KeySelection = 0x21;
  state.PickupCutoff = 64;
  state.DuplicatePercent = 99;
  state.SearchCount = 5;
  state.HitPercent = 70;

  // The reset takes its seed from the clock, so the exact value cannot be known. Readings before
  // and after the call bound it, even when the second changes in between.
  const int32_t before = CalendarSeconds();
  EXPECT_EQ(ResetDemoState(state), 1);
  const int32_t after = CalendarSeconds();

  EXPECT_TRUE(state.Table.empty());
  EXPECT_TRUE(state.QuickResult.empty());
  EXPECT_TRUE(state.PickupResult.empty());
  EXPECT_TRUE(state.BubbleResult.empty());
  EXPECT_EQ(state.TableState, ListingState::None);
  EXPECT_EQ(state.QuickState, ListingState::None);
  EXPECT_EQ(state.PickupState, ListingState::None);
  EXPECT_EQ(state.BubbleState, ListingState::None);
  EXPECT_EQ(state.RecordCount, 10000);
  EXPECT_EQ(state.Keys[0].position, -1);
  EXPECT_EQ(state.KeyCount, 0);
  EXPECT_EQ(state.KeySelection, 0);
  EXPECT_EQ(state.PickupCutoff, 32);
  EXPECT_EQ(state.DuplicatePercent, 20);
  EXPECT_EQ(state.SearchCount, 10000);
  EXPECT_EQ(state.HitPercent, 20);
  EXPECT_GE(state.RandomSeed, before);
  EXPECT_LE(state.RandomSeed, after);
}

TEST(DemoStateTest, ResetLeavesTheLastKeysAndTheRandomSource) {
  DemoState state;
  state.Keys[0] = {4, 4, SORT_KEY_SIGNED, SORT_DESCENDING};
  state.Keys[1] = {72, 3, SORT_KEY_CHARACTERS, SORT_ASCENDING};
  state.Keys[2] = {75, 120, SORT_KEY_CHARACTERS, SORT_DESCENDING};
  state.KeyMarks[2] = 1;
  state.KeyMarks[9] = 2;
  state.KeyMarks[10] = 3;
  state.TieOrder = 1;
  SeedRandom(state.Random, 12345);

  ResetDemoState(state);

  // Keys[0] loses just its position: -1 replaces 4, while length, type and direction stay.
  EXPECT_EQ(state.Keys[0].position, -1);
  EXPECT_EQ(state.Keys[0].length, 4);
  EXPECT_EQ(state.Keys[0].type, SORT_KEY_SIGNED);
  EXPECT_EQ(state.Keys[0].direction, SORT_DESCENDING);
  EXPECT_EQ(state.Keys[1].position, 72);
  EXPECT_EQ(state.Keys[2].length, 120);
  EXPECT_EQ(state.Keys[2].direction, SORT_DESCENDING);
  EXPECT_EQ(state.KeyMarks[2], 1);
  EXPECT_EQ(state.KeyMarks[9], 2);
  EXPECT_EQ(state.KeyMarks[10], 3);
  EXPECT_EQ(state.TieOrder, 1);
  // The reset stores a new RandomSeed but does not seed the generator with it, so the state is
  // still the one set above.
  EXPECT_EQ(state.Random.state, 12345u);
}

TEST(DemoStateTest, ResultCopiesKeepTheirOwnRecordCount) {
  DemoState state;
  state.Table = TableBlock::Allocate(5);
  state.QuickResult = TableBlock::CopyOf(state.Table);
  state.Table = TableBlock::Allocate(2);  // a new, smaller table replaces the old one
  EXPECT_EQ(state.Table.recordCount(), 2);
  EXPECT_EQ(state.QuickResult.recordCount(), 5);
  // Five records of 196 bytes, 980 in all, although the table it was copied from has been replaced
  // by one of two records.
  EXPECT_EQ(state.QuickResult.byteCount(), 5u * 196u);
}

}  // namespace
}  // namespace fixrec
