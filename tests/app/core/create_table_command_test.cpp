/*
 * Checks what ApplyCountChoice does to the demo state for each outcome: created, cancelled, out of
 * memory or bad choice. A packed choice carries the record count and the duplicate percentage. The
 * tests compare table, listing state, counts and random source before and after, because a choice
 * that is not carried out must leave the counts as they were.
 */
#include "app/core/create_table_command.h"

#include <gtest/gtest.h>

#include <cstring>

#include "table/generate_table.h"

namespace fixrec {
namespace {

// Starts each test with a sort result of three records already marked Listed, so that a command
// which wrongly touches the results shows up.
class CreateTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDemoState(state);
    state.QuickResult = TableBlock::Allocate(3);
    state.QuickState = ListingState::Listed;
  }
  // The allocation function is not part of the state, so a failing one set by a test would
  // otherwise stay in force for the tests after it.
  void TearDown() override { SetTableAllocFunction(nullptr); }

  DemoState state;
};

TEST_F(CreateTableTest, CancelChangesNothing) {
  const CreateTableResult result = ApplyCountChoice(state, DialogCancelled);
  EXPECT_EQ(result.status, CreateTableStatus::Cancelled);
  EXPECT_EQ(result.message, (DialogMessage{"キャンセルしました！", "テーブル作成"}));
  EXPECT_TRUE(state.Table.empty());
  EXPECT_EQ(state.TableState, ListingState::None);
  EXPECT_EQ(state.RecordCount, 10000);
}

TEST_F(CreateTableTest, NewTableReplacesTheOldOneAndLeavesTheResults) {
  state.Table = TableBlock::Allocate(9);
  state.TableState = ListingState::Listed;
  const CreateTableResult result = ApplyCountChoice(state, PackCountChoice(150, 35));
  EXPECT_EQ(result.status, CreateTableStatus::Created);
  EXPECT_TRUE(result.message.text.empty());
  EXPECT_EQ(state.RecordCount, 150);
  EXPECT_EQ(state.DuplicatePercent, 35);
  ASSERT_FALSE(state.Table.empty());
  EXPECT_EQ(state.Table.recordCount(), 150);
  // Ids count from 0, so the last of 150 records has 149.
  EXPECT_EQ(state.Table.data()[149].id, 149u);
  EXPECT_EQ(state.TableState, ListingState::Pending);
  EXPECT_EQ(state.QuickResult.recordCount(), 3);
  EXPECT_EQ(state.QuickState, ListingState::Listed);
}

TEST_F(CreateTableTest, GeneratesFromTheStatesRandomSource) {
  // The state and a separate source start from the same seed. Equal bytes then show that the table
  // came from the state's source, and equal end states that the command drew exactly as many
  // numbers.
  SeedRandom(state.Random, 77);
  ApplyCountChoice(state, PackCountChoice(10, 20));
  RandomSource source{77};
  const TableBlock expected = GenerateTable(source, 10, 20);
  EXPECT_EQ(std::memcmp(state.Table.data(), expected.data(), expected.byteCount()), 0);
  EXPECT_EQ(state.Random.state, source.state);
}

TEST_F(CreateTableTest, MemoryFailureLeavesNoTable) {
  state.Table = TableBlock::Allocate(9);
  state.TableState = ListingState::Listed;
  const RandomSource before = state.Random;
  SetTableAllocFunction([](size_t) -> void* { return nullptr; });
  const CreateTableResult result = ApplyCountChoice(state, PackCountChoice(199999, 20));
  EXPECT_EQ(result.status, CreateTableStatus::OutOfMemory);
  EXPECT_EQ(result.message.caption, "テーブル作成");
  EXPECT_FALSE(result.message.text.empty());
  // The old table is gone although no new one could be made, and its listing state goes with it.
  // The results, both counts and the random source stay untouched.
  EXPECT_TRUE(state.Table.empty());
  EXPECT_EQ(state.TableState, ListingState::None);
  EXPECT_EQ(state.QuickResult.recordCount(), 3);
  EXPECT_EQ(state.QuickState, ListingState::Listed);
  EXPECT_EQ(state.RecordCount, 10000);
  EXPECT_EQ(state.DuplicatePercent, 20);
  EXPECT_EQ(state.Random.state, before.state);
}

TEST_F(CreateTableTest, ChoiceOutOfRangeChangesNothing) {
  // One value just outside each limit: count 0, count 200000 and percentage 101.
  for (CountChoice choice :
       {PackCountChoice(0, 20), PackCountChoice(200000, 20), PackCountChoice(10, 101)}) {
    EXPECT_EQ(ApplyCountChoice(state, choice).status, CreateTableStatus::BadChoice);
    EXPECT_TRUE(state.Table.empty());
    EXPECT_EQ(state.RecordCount, 10000);
    EXPECT_EQ(state.DuplicatePercent, 20);
  }
}

TEST(RecordCountLabelTest, ShowsTheCount) {
  EXPECT_EQ(RecordCountLabel(199999), "レコード数： 199999");
}

}  // namespace
}  // namespace fixrec
