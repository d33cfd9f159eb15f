/*
 * Tests how the sort window checks one stored result, compares two of them and lists one to a text
 * file. Each test builds a table, chooses keys and performs accepted runs, so that the results lie
 * in the window's state, then reads the outcome and the messages recorded by the port. A check
 * judges a stored result by the keys in force at that moment, and a comparison looks at two
 * results record by record. Answers must be queued before the command that asks for them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app/core/dialog_rules.h"
#include "window_fixtures.h"

namespace fixrec::testing {
namespace {

// In a sort key code the low four bits name the field of key 1 and the next four its direction, so
// 0x07 is field 7 ascending and adding 0x10 makes it descending.
constexpr int32_t Char1Ascending = 0x07;
constexpr CompareChoice CompareQuickPickup = PackCompareChoice(0, 1);
constexpr CompareChoice CompareBubbleQuick = PackCompareChoice(2, 0);
constexpr CompareChoice ComparePickupBubble = PackCompareChoice(1, 2);

const char* const InOrder = "ソート結果のチェックで、順番が正しいと判定しました！";
const char* const NotInOrder = "ソート結果のチェックで、順番が正しくないと判定しました！";

// The percent has to be the duplicate percentage given to MakeTable for the current table. The
// sign after %d is the full-width character, not an ASCII percent, so snprintf takes it as plain
// text.
std::string MismatchText(int percent) {
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "レコードは一致しませんでした！\n注：キーが全て一致する時の順番は、違う場合があります"
      "！\n現在、テーブル作成の設定で一致するキーを %d ％に設定しています。\n同一キーのレ"
      "コードが複数ある場合は、クイックソート高速版の昇順と\nバブルソート（昇順）しか一致"
      "しません！",
      percent);
  return text;
}

TEST_F(SortWindowTest, ChecksNeedAResult) {
  const struct {
    ResultSlot slot;
    const char* message;
  } cases[] = {{ResultSlot::Quick, "クイックソートが実行されていません！"},
               {ResultSlot::Pickup, "ピックアップソートが実行されていません！"},
               {ResultSlot::Bubble, "バブルソートが実行されていません！"}};
  for (const auto& c : cases) {
    port.messages.clear();
    EXPECT_EQ(window.CheckResult(c.slot), CheckOutcome::NotAvailable);
    EXPECT_EQ(port.messages, (std::vector<DialogMessage>{{c.message, "実行結果確認"}}));
  }
}

TEST_F(SortWindowTest, CheckUsesTheKeysChosenNow) {
  MakeTable(120, 20);
  ChooseKeys(Char1Ascending);
  RunAccepted(SortRunKind::Pickup);
  port.messages.clear();
  EXPECT_EQ(window.CheckResult(ResultSlot::Pickup), CheckOutcome::InOrder);
  EXPECT_EQ(port.messages, (std::vector<DialogMessage>{{InOrder, "実行結果確認"}}));

  // No new run happens here: the same stored records fail because the direction they are judged by
  // has changed.
  ChooseKeys(Char1Ascending | 0x10);  // descending now
  port.messages.clear();
  EXPECT_EQ(window.CheckResult(ResultSlot::Pickup), CheckOutcome::NotInOrder);
  EXPECT_EQ(port.messages, (std::vector<DialogMessage>{{NotInOrder, "実行結果確認"}}));
}

TEST_F(SortWindowTest, CompareNamesTheFirstMissingResult) {
  // Neither result exists and the choice names Bubble first, yet the one message shown is about
  // Quick.
  port.compareAnswers.push_back(CompareBubbleQuick);
  EXPECT_EQ(window.CompareResults(), CompareOutcome::NotAvailable);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"クイックソートが実行されていません！", "実行結果比較"}}));

  port.messages.clear();
  // Both results are still missing, so the absence of a message shows that cancelling ends the
  // command before they are looked for.
  port.compareAnswers.push_back(DialogCancelled);
  EXPECT_EQ(window.CompareResults(), CompareOutcome::Cancelled);
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(SortWindowTest, TieInputOrderFastQuickSortEqualsBubbleSort) {
  // With 25 possible letters, 400 records put at least 16 on some letter, so the order among equal
  // keys decides whether two results match.
  MakeTable(400, 100);
  ChooseKeys(Char1Ascending);  // 25 letters over 400 records: many equal keys; tie input order
  RunAccepted(SortRunKind::FastQuick);
  RunAccepted(SortRunKind::Bubble);
  RunAccepted(SortRunKind::Pickup);
  port.messages.clear();
  port.compareAnswers.push_back(CompareBubbleQuick);
  EXPECT_EQ(window.CompareResults(), CompareOutcome::Equal);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"レコードは一致しました！", "実行結果比較"}}));

  // The pickup sort does not keep the input order of equal keys.
  port.messages.clear();
  port.compareAnswers.push_back(ComparePickupBubble);
  EXPECT_EQ(window.CompareResults(), CompareOutcome::Different);
  EXPECT_EQ(port.messages, (std::vector<DialogMessage>{{MismatchText(100), "実行結果比較"}}));
}

TEST_F(SortWindowTest, ResultsOfTablesOfDifferentSizesDiffer) {
  MakeTable(60, 0);
  ChooseKeys(Char1Ascending);
  RunAccepted(SortRunKind::Quick);
  // The quick result was made from the 60-record table and is not touched by the new one, so the
  // comparison meets 60 records against 30.
  MakeTable(30, 0);  // a smaller table; the quick result keeps its 60 records
  RunAccepted(SortRunKind::Pickup);
  ASSERT_EQ(state.QuickResult.recordCount(), 60);

  port.messages.clear();
  port.compareAnswers.push_back(CompareQuickPickup);
  EXPECT_EQ(window.CompareResults(), CompareOutcome::Different);
  EXPECT_EQ(port.messages.back().text, MismatchText(0));
  // The check of the older result reads only the records it holds.
  EXPECT_EQ(window.CheckResult(ResultSlot::Quick), CheckOutcome::InOrder);
}

TEST_F(SortWindowTest, ResultListingWritesOnlyAfterAChange) {
  const std::string folder = ::testing::TempDir();
  // The listing is written under a bare file name, so it lands in the current directory. A failed
  // change of directory stops the test before it removes files elsewhere.
  ASSERT_EQ(chdir(folder.c_str()), 0);
  window.ListResult(ResultSlot::Bubble);
  EXPECT_EQ(port.messages,
            (std::vector<DialogMessage>{{"バブルソートが実行されていません！", "実行結果表示"}}));
  MakeTable(10, 0);
  ChooseKeys(Char1Ascending);
  RunAccepted(SortRunKind::Bubble);
  // A file left by an earlier run would make the fopen below succeed even if nothing had been
  // written.
  std::remove("BubleDump.txt");
  window.ListResult(ResultSlot::Bubble);
  EXPECT_EQ(state.BubbleState, ListingState::Listed);
  std::FILE* file = std::fopen("BubleDump.txt", "r");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  // With the file gone, a second listing that wrote again would bring it back. It stays away,
  // although the viewer is still asked to open it.
  std::remove("BubleDump.txt");
  window.ListResult(ResultSlot::Bubble);  // listed already: shown again, not rewritten
  EXPECT_EQ(std::fopen("BubleDump.txt", "r"), nullptr);
  EXPECT_EQ(port.openedFiles, (std::vector<std::string>{"BubleDump.txt", "BubleDump.txt"}));
}

TEST_F(SortWindowTest, ExplanationsOpenWithoutATable) {
  window.ExplainQuickSort();
  window.ExplainPickupBubbleSort();
  EXPECT_EQ(port.openedFiles,
            (std::vector<std::string>{"QuickSortReadMe.txt", "PicUpBubleSortReadMe.txt"}));
  EXPECT_TRUE(port.messages.empty());
}

}  // namespace
}  // namespace fixrec::testing
