/*
 * Follows the record count dialog from typed text to a new table. PressRecordCountOk reads both
 * boxes, checks the ranges and packs an accepted pair into one choice number, which
 * ApplyCountChoice turns into a generated table in the demo state. The box parsers and the count
 * label are checked on their own. CreateTableTest starts with no table but with a listed quick
 * result, so a change that spills over to the results shows up.
 */
#include "table/record_count_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table/box_number.h"
#include "table/generate_table.h"

namespace fixrec {
namespace {

const DialogMessage CountPrompt{"正の整数を入力してください。", ""};
const DialogMessage PercentPrompt{"整数を入力してください。", ""};
const DialogMessage CountRange{"200000 以上又は 0 以下のレコード数は指定できません！", ""};
const DialogMessage PercentRange{"一致するキーが何％は、０～１００の値を指定して下さい！", ""};

// closes decides which checks run: a closing press is judged by its packed choice, a refused one
// by the held values and box texts it leaves behind.
struct PressCase {
  const char* name;
  std::string countText;
  std::string percentText;
  bool closes;
  int32_t count;    // the choice's count when closing, else the held count afterwards
  int32_t percent;  // likewise
  std::vector<DialogMessage> messages;
};

// Every case starts from held values 10000 and 20.
TEST(RecordCountOkTest, OnePressOfOk) {
  // Reading and range checking are separate stages. A refused count box ends the press before the
  // percentage is read, while a refused percentage still lets the count be range checked, so "0"
  // with "abc" gives PercentPrompt and then CountRange. A value that reads well but is out of
  // range is not kept: "0" with "50" leaves 10000 and 50. 4294967295 still reads as an unsigned
  // count and fails on range; 4294967296 already fails to read.
  const PressCase cases[] = {
      {"largest count", "199999", "20", true, 199999, 20, {}},
      {"smallest count, no copies", "1", "0", true, 1, 0, {}},
      {"blanks and tabs around, signs", " \t+42\t ", " -0 ", true, 42, 0, {}},
      {"all copies", "5", "+100", true, 5, 100, {}},
      {"count too large", "200000", "20", false, 10000, 20, {CountRange}},
      {"count zero", "0", "50", false, 10000, 50, {CountRange}},
      {"count above 32 bits", "4294967296", "20", false, 10000, 20, {CountPrompt}},
      {"largest unsigned count", "4294967295", "20", false, 10000, 20, {CountRange}},
      {"minus count", "-5", "20", false, 10000, 20, {CountPrompt}},
      {"empty count", "", "20", false, 10000, 20, {CountPrompt}},
      {"blank count", "  ", "20", false, 10000, 20, {CountPrompt}},
      {"refused count leaves the percentage unread", "x", "500", false, 10000, 20, {CountPrompt}},
      {"percentage too large", "300", "101", false, 300, 20, {PercentRange}},
      {"negative percentage", "300", "-1", false, 300, 20, {PercentRange}},
      {"both out of range", "0", "101", false, 10000, 20, {CountRange, PercentRange}},
      {"refused percentage keeps the read count", "500", "1 0", false, 500, 20, {PercentPrompt}},
      {"refused percentage and count out of range",
       "0",
       "abc",
       false,
       10000,
       20,
       {PercentPrompt, CountRange}},
      {"percentage beyond 32 bits", "7", "2147483648", false, 7, 20, {PercentPrompt}},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordCountFields fields{10000, 20, c.countText, c.percentText};
    const RecordCountOk result = PressRecordCountOk(fields);
    EXPECT_EQ(result.closes, c.closes);
    EXPECT_EQ(result.messages, c.messages);
    if (c.closes) {
      // The percentage sits above bit 23 and the count below it: 199999 with 20 gives 20 *
      // 16777216 + 199999 = 335744319. Accepted counts fit in 24 bits, so the two parts cannot
      // overlap.
      EXPECT_EQ(result.choice, c.percent * (1 << 24) + c.count);
      EXPECT_EQ(CountChoiceRecordCount(result.choice), c.count);
      EXPECT_EQ(CountChoiceDuplicatePercent(result.choice), c.percent);
    } else {
      EXPECT_EQ(fields.recordCount, c.count);
      EXPECT_EQ(fields.duplicatePercent, c.percent);
      // A refused press rewrites the boxes from the held values, so a typed "x" turns back into
      // "10000".
      EXPECT_EQ(fields.countText, std::to_string(c.count));
      EXPECT_EQ(fields.percentText, std::to_string(c.percent));
    }
  }
}

TEST(RecordCountOkTest, OpensWithTheStateValues) {
  DemoState state;
  ResetDemoState(state);
  const RecordCountFields fields = OpenRecordCountFields(state);
  EXPECT_EQ(fields.countText, "10000");
  EXPECT_EQ(fields.percentText, "20");
}

TEST(BoxNumberTest, SignedBoxTakesTheWholeSignedRange) {
  EXPECT_EQ(ParseSignedBox("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseSignedBox("2147483647"), INT32_MAX);
  EXPECT_FALSE(ParseSignedBox("-2147483649"));
  EXPECT_FALSE(ParseSignedBox("-"));
  EXPECT_FALSE(ParseSignedBox("12a"));
  // A newline is refused, unlike the blanks and tabs around a number in the dialog cases above.
  EXPECT_FALSE(ParseSignedBox("1\n"));
  EXPECT_EQ(ParseUnsignedBox("007"), 7u);
}

class CreateTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDemoState(state);
    state.QuickResult = TableBlock::Allocate(3);
    state.QuickState = ListingState::Listed;
  }
  // Takes out the failing allocation function that the memory test installs, so it cannot reach a
  // later test.
  void TearDown() override { SetTableAllocFunction(nullptr); }

  DemoState state;
};

TEST_F(CreateTableTest, CancelChangesNothing) {
  const CreateTableResult result = ApplyCountChoice(state, CountChoiceCancelled);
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
  // Ids equal the record numbers, so id 149 in the last of 150 records shows that the table was
  // filled to its end.
  EXPECT_EQ(state.Table.data()[149].id, 149u);
  EXPECT_EQ(state.TableState, ListingState::Pending);
  EXPECT_EQ(state.QuickResult.recordCount(), 3);
  EXPECT_EQ(state.QuickState, ListingState::Listed);
}

TEST_F(CreateTableTest, GeneratesFromTheStatesRandomSource) {
  SeedRandom(state.Random, 77);
  ApplyCountChoice(state, PackCountChoice(10, 20));
  // A separate source started at the same state must give the same bytes and end in the same
  // state, so the command draws nothing beyond the table itself.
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
  // The old nine records are gone although no new table exists, while the count, percentage and
  // random state keep their earlier values.
  EXPECT_TRUE(state.Table.empty());
  EXPECT_EQ(state.TableState, ListingState::None);
  EXPECT_EQ(state.QuickResult.recordCount(), 3);
  EXPECT_EQ(state.QuickState, ListingState::Listed);
  EXPECT_EQ(state.RecordCount, 10000);
  EXPECT_EQ(state.DuplicatePercent, 20);
  EXPECT_EQ(state.Random.state, before.state);
}

TEST_F(CreateTableTest, ChoiceOutOfRangeChangesNothing) {
  // Packed directly, these choices bypass the dialog's range checks, so ApplyCountChoice has to
  // check the ranges itself.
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
