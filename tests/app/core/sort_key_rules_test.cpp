/*
 * Tests the rules of the sort key dialog and the effect of its result on the demo state. Pressing
 * OK turns three fields, their directions and a tie choice into one packed code or a refusal
 * message; ApplySortKeyCode unpacks an accepted code into the key slots, marks, count and tie
 * order that the sorts use. The window tests at the end show that the code is remembered, offered
 * again when the dialog reopens, and applied only if it differs from the previous one.
 */
#include "app/core/sort_key_rules.h"

#include <gtest/gtest.h>

#include "window_fixtures.h"

namespace fixrec::testing {
namespace {

// Directions and tie choice keep their defaults, so a case differs from the next by its fields
// alone.
SortKeyFields Keys(int32_t k1, int32_t k2, int32_t k3) {
  SortKeyFields fields;
  fields.keyField = {k1, k2, k3};
  return fields;
}

struct RefusedCase {
  int32_t k1, k2, k3;
  const char* message;
  const char* reason;
};

TEST(SortKeyDialog, RefusesInTheOrderOfItsChecks) {
  // Some rows break two rules at once, and they fix the order of the checks: in 0, 2, 2 the
  // missing first key is reported, not the equal keys.
  const RefusedCase cases[] = {
      {0, 1, 0, FirstKeyMissingMessage, "key 2 without key 1"},
      {0, 0, 3, FirstKeyMissingMessage, "key 3 without key 1"},
      {0, 2, 2, FirstKeyMissingMessage, "key 1 missing wins over equal keys"},
      {1, 0, 3, SecondKeyMissingMessage, "keys 1 and 3 with key 2 none"},
      {5, 5, 0, SameKeyMessage, "key 1 = key 2"},
      {1, 7, 7, SameKeyMessage, "key 2 = key 3"},
      {4, 2, 4, SameKeyMessage, "key 1 = key 3"},
  };
  for (const auto& c : cases) {
    const SortKeyOk outcome = PressSortKeyOk(Keys(c.k1, c.k2, c.k3));
    EXPECT_FALSE(outcome.code.has_value()) << c.reason;
    EXPECT_EQ(outcome.message, (DialogMessage{c.message, "ソートキー設定"})) << c.reason;
  }
}

TEST(SortKeyDialog, AcceptsAndPacksNibbles) {
  SortKeyFields fields = Keys(10, 3, 9);
  fields.keyDirection = {1, 0, 1};
  fields.tieChoice = 2;
  // Each key takes one byte, lowest first, with the field in the low nibble and the direction in
  // the high one: 1A is field 10 descending, 03 field 3 ascending, 19 field 9 descending. The top
  // byte holds tie choice 2.
  EXPECT_EQ(PressSortKeyOk(fields).code, 0x0219031A);
  EXPECT_EQ(PressSortKeyOk(Keys(0, 0, 0)).code, 0) << "three none pass";

  const SortKeyFields back = UnpackSortKeyCode(0x0219031A);
  EXPECT_EQ(back.keyField, fields.keyField);
  EXPECT_EQ(back.keyDirection, fields.keyDirection);
  EXPECT_EQ(back.tieChoice, 2);
}

TEST(ApplySortKeyCode, IdDescendingExample) {
  DemoState state;
  ResetDemoState(state);
  // 0x11 is field 1 with direction 1, which is 17 in decimal. Position -1 in the next slot marks
  // it as unused, and tie choice 0 becomes tie order -1.
  ApplySortKeyCode(state, 0x11);
  EXPECT_EQ(state.KeySelection, 17);
  EXPECT_EQ(state.Keys[0].position, 0);
  EXPECT_EQ(state.Keys[0].length, 4);
  EXPECT_EQ(state.Keys[0].type, SORT_KEY_UNSIGNED);
  EXPECT_EQ(state.Keys[0].direction, SORT_DESCENDING);
  EXPECT_EQ(state.Keys[1].position, -1);
  EXPECT_EQ(state.KeyMarks[1], 1);
  EXPECT_EQ(state.KeyCount, 1);
  EXPECT_EQ(state.TieOrder, -1);
  EXPECT_EQ(state.TableState, ListingState::Pending) << "set even without a table";
}

TEST(ApplySortKeyCode, ReplacesMarksCountAndTieOrder) {
  DemoState state;
  ResetDemoState(state);
  // Key 1 SIN(INT) asc, key 2 CHAR(3) desc, key 3 CHAR(120) asc, tie reverse.
  ApplySortKeyCode(state, 0x010A1902);
  // Read from the lowest byte, 02 is field 2 ascending, 19 field 9 descending and 0A field 10
  // ascending. Each mark holds the rank of its field among the keys, and tie choice 1 becomes tie
  // order 1.
  EXPECT_EQ(state.KeyCount, 3);
  EXPECT_EQ(state.KeyMarks[2], 1);
  EXPECT_EQ(state.KeyMarks[9], 2);
  EXPECT_EQ(state.KeyMarks[10], 3);
  EXPECT_EQ(state.Keys[1].position, 72);
  EXPECT_EQ(state.Keys[1].direction, SORT_DESCENDING);
  EXPECT_EQ(state.Keys[2].length, 120);
  EXPECT_EQ(state.TieOrder, 1);

  // Two keys on other fields, tie speed first: only the new fields stay marked.
  ApplySortKeyCode(state, 0x02000504);
  // 04 and 05 become keys 1 and 2, and the zero byte leaves the third slot unused. Tie choice 2
  // maps to tie order 0.
  EXPECT_EQ(state.KeyCount, 2);
  EXPECT_EQ(state.Keys[2].position, -1);
  EXPECT_EQ(state.TieOrder, 0);
  const std::array<int32_t, 11> marks{0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0};
  EXPECT_EQ(state.KeyMarks, marks);
}

TEST_F(SortWindowTest, KeyCommandAppliesOnlyANewCode) {
  ChooseKeys(DialogCancelled);
  EXPECT_EQ(state.TableState, ListingState::None);
  EXPECT_EQ(port.refreshes, 0);

  ChooseKeys(0x01);
  EXPECT_EQ(window.keyStatusText(), "検索キー：　設定済");
  EXPECT_EQ(port.refreshes, 1);

  // Set by hand so that a needless second application, which would put the state back to Pending,
  // can be seen.
  state.TableState = ListingState::Listed;
  ChooseKeys(0x01);  // the same code again
  EXPECT_EQ(state.TableState, ListingState::Listed) << "an unchanged code changes nothing";
  EXPECT_EQ(port.refreshes, 1);

  ChooseKeys(0x11);  // only the direction changed
  EXPECT_EQ(state.TableState, ListingState::Pending);
  EXPECT_EQ(state.Keys[0].direction, SORT_DESCENDING);
  // Each entry is the code in force before that dialog was answered: 0 before the cancel and the
  // first choice, then 1 twice. The final 0x11 would appear only at another opening.
  EXPECT_EQ(port.sortKeyDialogOpenings, (std::vector<int32_t>{0, 0, 1, 1}))
      << "the dialog reopens with the last accepted choice";
}

TEST_F(SortWindowTest, ThreeNoneLeavesNoKeyAndRunsRefuse) {
  ChooseKeys(0x01);
  ChooseKeys(0);
  EXPECT_EQ(state.Keys[0].position, -1);
  // The count is 1 even without a key, so position -1 in the first slot is what shows that none is
  // set.
  EXPECT_EQ(state.KeyCount, 1);
  EXPECT_EQ(window.keyStatusText(), "検索キー：　未設定");
  MakeTable(10, 0);
  window.TimedSortRun(SortRunKind::Bubble);
  EXPECT_EQ(port.messages.back(), (DialogMessage{"ソートキーが設定されていません！", "BubleSort"}));
  EXPECT_TRUE(port.questions.empty());
}

}  // namespace
}  // namespace fixrec::testing
