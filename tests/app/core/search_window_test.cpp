/*
 * Tests the search window from opening it to the labels and messages of its three hash runs and
 * its normal run. A run first requires a table, then a key; it estimates its time from a sample,
 * may ask for confirmation, and only then searches and updates its own labels. The tests script
 * the dialog answers through the port and the clock through the counter, whose readings are
 * consumed in order, so they must be queued in the order in which estimate and run take them.
 * Window and demo state are shared by the steps of a test, so later steps build on earlier ones.
 */
#include <gtest/gtest.h>

#include "window_fixtures.h"

namespace fixrec::testing {
namespace {

constexpr int32_t FieldId = 1;
constexpr int32_t FieldChar3 = 9;

// Fits estimates below one minute only, and the caller passes the number already padded to its
// full width.
std::string Question(const char* seconds) {
  return std::string(seconds) + " 秒くらいかかります\n実行しますか？\n";
}

TEST_F(SearchWindowTest, OpensWithFreshLabels) {
  EXPECT_STREQ(SearchWindow::title(), "高速検索アルゴリズムライブラリ評価版（高速版As)(TORVEKA01)");
  EXPECT_EQ(window.hashStatusText(), "まだ測定されていません！");
  EXPECT_EQ(window.normalStatusText(), "まだ測定されていません！");
  // These four labels start empty, unlike the two status labels, which say that nothing has been
  // measured.
  for (const std::string* empty : {&window.registrationTimeText(), &window.hashSearchTimeText(),
                                   &window.hashMatchText(), &window.normalMatchText()}) {
    EXPECT_EQ(*empty, "");
  }
  EXPECT_EQ(window.recordCountText(), "レコード数：　未設定");
  EXPECT_EQ(window.keyStatusText(), "検索キー：　未設定");
  EXPECT_EQ(window.searchCountText(), "検索数：　未設定");
  EXPECT_EQ(state.SearchCount, 10000);
  EXPECT_EQ(state.HitPercent, 20);
  EXPECT_EQ(state.RandomSeed, FixedSeconds);
}

// The table is checked before the key: with both missing, only the table is reported. The fast
// hash runs share the caption of the plain one.
TEST_F(SearchWindowTest, PreconditionsNameTheRunsCaption) {
  const struct {
    SearchRunReport (SearchWindow::*run)();
    const char* caption;
  } runs[] = {{&SearchWindow::RunHashSearch, "ハッシュ法検索"},
              {&SearchWindow::RunFastHashSearch, "ハッシュ法検索"},
              {&SearchWindow::RunFastSimpleHashSearch, "ハッシュ法検索"},
              {&SearchWindow::RunNormalSearch, "通常検索"}};
  for (const auto& run : runs) {
    port.messages.clear();
    (window.*run.run)();
    EXPECT_EQ(port.messages,
              (std::vector<DialogMessage>{{"レコードが作成されていません！", run.caption}}));
  }
  MakeTable(30, 0);
  // The dialog is accepted here, but field 0 means no key, so the runs still refuse.
  ChooseKey(0, 100, 20);  // "なし"
  for (const auto& run : runs) {
    port.messages.clear();
    (window.*run.run)();
    EXPECT_EQ(port.messages,
              (std::vector<DialogMessage>{{"キーが設定されていません！", run.caption}}));
  }
  // Covers both loops: a run that fails a precondition never gets as far as its estimate question.
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(SearchWindowTest, KeyCommand) {
  // A cancelled dialog leaves the labels alone and causes no refresh.
  port.searchKeyAnswers.push_back({DialogCancelled, 0, 0});
  window.SetKey();
  EXPECT_EQ(window.searchCountText(), "検索数：　未設定");
  EXPECT_EQ(port.refreshes, 0);

  ChooseKey(FieldChar3, 500, 40);
  EXPECT_EQ(state.KeySelection, FieldChar3);
  EXPECT_EQ(state.Keys[0].position, 72);
  EXPECT_EQ(state.Keys[0].length, 3);
  EXPECT_EQ(window.keyStatusText(), "検索キー：　設定済");
  EXPECT_EQ(window.searchCountText(), "検索数： 500");

  ChooseKey(FieldChar3, 700, 40);  // the same field: only the count label changes
  EXPECT_EQ(window.searchCountText(), "検索数： 700");
  EXPECT_EQ(window.keyStatusText(), "検索キー：　設定済");

  // Choosing no key changes the selection and the label but does not clear slot 0, so the position
  // alone does not tell whether a search key is set.
  ChooseKey(0, 700, 40);
  EXPECT_EQ(window.keyStatusText(), "検索キー：　未設定");
  EXPECT_EQ(state.Keys[0].position, 72) << "slot 0 is left as it was";
  // The openings are recorded before each answer is applied. The last one therefore shows field 9
  // and count 700 from the third choice, not the field 0 chosen in it.
  ASSERT_EQ(port.searchKeyDialogOpenings.size(), 4u);
  EXPECT_EQ(port.searchKeyDialogOpenings[0].selection, 0);
  EXPECT_EQ(port.searchKeyDialogOpenings[0].searchCount, 10000);
  EXPECT_EQ(port.searchKeyDialogOpenings[3].selection, FieldChar3);
  EXPECT_EQ(port.searchKeyDialogOpenings[3].searchCount, 700);
}

TEST_F(SearchWindowTest, FourMethodsFindTheSameRecords) {
  MakeTable(800, 30);
  ChooseKey(FieldChar3, 1500, 20);
  // Three answers serve the three hash runs. Any question from the normal run would find the queue
  // empty and fail the test.
  port.runAnswers = {true, true, true};
  const int32_t lists = window.RunHashSearch().matches;
  const int32_t packed = window.RunFastHashSearch().matches;
  const int32_t oneCall = window.RunFastSimpleHashSearch().matches;
  const SearchRunReport normal = window.RunNormalSearch();  // a 0 estimate asks nothing
  EXPECT_TRUE(normal.ran);
  EXPECT_GT(lists, 0);
  EXPECT_EQ(packed, lists);
  EXPECT_EQ(oneCall, lists);
  EXPECT_EQ(normal.matches, lists);
  port.runAnswers = {true};
  // Each run draws its keys again from the stored seed, which is why separate runs can be compared
  // by their match counts.
  EXPECT_EQ(window.RunHashSearch().matches, lists) << "the same seed gives the same keys";
  EXPECT_EQ(window.hashMatchText(),
            "レコードのキーが " + std::to_string(lists) + " 件一致しました！\n");
  EXPECT_EQ(window.normalMatchText(), window.hashMatchText());
  EXPECT_EQ(port.messages.back(), (DialogMessage{"終了！", "ハッシュ法検索"}));

  // A seed that differs from the opening value is planted first, so the test can see ChangeRandom
  // replace it.
  state.RandomSeed = 1;
  window.ChangeRandom();
  EXPECT_EQ(state.RandomSeed, FixedSeconds);
}

TEST_F(SearchWindowTest, IdKeysAndFullHitsBoundTheCount) {
  MakeTable(500, 50);
  // ID keys name exactly one record even at 0 percent hits, so 321 searches give exactly 321
  // matches.
  ChooseKey(FieldId, 321, 0);
  port.runAnswers = {true};
  EXPECT_EQ(window.RunFastHashSearch().matches, 321);
  EXPECT_EQ(window.RunNormalSearch().matches, 321);

  // At 100 percent every key is copied from a record and matches at least once. Several records
  // may share the three characters, so 321 is a lower bound.
  ChooseKey(FieldChar3, 321, 100);
  port.runAnswers = {true};
  EXPECT_GE(window.RunFastSimpleHashSearch().matches, 321);
}

TEST_F(SearchWindowTest, HashRunLabelsAndEstimate) {
  counter.frequency = 1000;
  // The frequency is set before Open so that the window works with this value. Table and key
  // follow, because a newly opened window starts without them.
  window.Open();
  MakeTable(600, 0);
  ChooseKey(FieldChar3, 1000, 20);  // sample of 500 searches, scaled by 1000 / 500
  std::vector<std::string> statusAtRefresh;
  // Installed after the table and key are set, so just the refreshes of the run are recorded.
  port.onRefresh = [&] { statusAtRefresh.push_back(window.hashStatusText()); };
  // Estimate 29000 counts -> 58 s, plus one; run: registration 250, search 750 counts.
  counter.readings = {0, 29000, 100, 350, 1100};
  port.runAnswers = {true};
  // The first two readings give the estimate: 29000 * 1000 / 500 = 58000 counts, or 58 s at 1000
  // counts per second, plus one. The other three bound the two phases: 350 - 100 = 250 for
  // registration and 1100 - 350 = 750 for the search.
  const SearchRunReport report = window.RunHashSearch();
  EXPECT_EQ(port.questions.back(), (DialogMessage{Question("          59"), "通常検索"}));
  EXPECT_EQ(port.estimateSeconds.back(), 59);
  EXPECT_EQ(window.registrationTimeText(), "登録時間：     250 ms(ミリ秒)\n");
  EXPECT_EQ(window.hashSearchTimeText(), "検索時間：     750 ms(ミリ秒)\n");
  EXPECT_EQ(window.hashStatusText(), "計　　　：    1000 ms(ミリ秒)\n");
  EXPECT_EQ(statusAtRefresh,
            (std::vector<std::string>{"検索実行中...", "計　　　：    1000 ms(ミリ秒)\n"}));
  EXPECT_EQ(report.totalMs, 1000u);
  EXPECT_EQ(window.normalStatusText(), "まだ測定されていません！") << "the normal labels stay";

  // 30000 counts -> 60 s, plus one: minutes and seconds. Cancel leaves every label.
  counter.readings = {0, 30000};
  // The refusal ends the run after its estimate, so two readings are enough.
  port.runAnswers = {false};
  const std::string before = window.hashStatusText();
  EXPECT_FALSE(window.RunFastHashSearch().ran);
  EXPECT_EQ(port.questions.back().text,
            "           1 分            1 秒くらいかかります\n実行しますか？\n");
  EXPECT_EQ(port.estimateSeconds.back(), 61);
  EXPECT_EQ(window.hashStatusText(), before);
}

TEST_F(SearchWindowTest, NormalRunAsksOnlyAboveFiveSeconds) {
  counter.frequency = 1000;
  window.Open();
  MakeTable(1000, 0);
  // The normal search grows with both keys and records, so its sample time is scaled twice: 1000
  // counts * 2 * 2 = 4000.
  ChooseKey(FieldChar3, 1000, 20);  // samples of 500 keys and 500 records: times 2 and 2
  // 1000 counts -> 4000 -> 4 s, plus one = 5: no question.
  counter.readings = {0, 1000, 0, 2500};
  EXPECT_TRUE(window.RunNormalSearch().ran);
  EXPECT_TRUE(port.questions.empty());
  EXPECT_EQ(window.normalStatusText(), "検索時間：    2500 ms(ミリ秒)\n");
  EXPECT_EQ(port.messages.back(), (DialogMessage{"終了！", "通常検索"}));

  // 1250 counts -> 5000 -> 5 s, plus one = 6: asked.
  counter.readings = {0, 1250};
  port.runAnswers = {false};
  EXPECT_FALSE(window.RunNormalSearch().ran);
  EXPECT_EQ(port.questions.back(), (DialogMessage{Question("           6"), "通常検索"}));
  // The single entry belongs to the second run, which confirms that the estimate of 5 passed
  // without a question.
  EXPECT_EQ(port.estimateSeconds, std::vector<int32_t>{6});
}

TEST_F(SearchWindowTest, SecondTableChangesOnlyTheRecordCount) {
  MakeTable(100, 0);
  ChooseKey(FieldChar3, 100, 20);
  port.runAnswers = {true};
  window.RunHashSearch();
  const std::string matches = window.hashMatchText();
  // The match label describes the last run, not the current table, so it stays when the table is
  // replaced.
  MakeTable(150, 0);
  EXPECT_EQ(window.recordCountText(), "レコード数： 150");
  EXPECT_EQ(window.hashMatchText(), matches);

  // Cancelling reports itself in a message and keeps the 150-record table.
  port.recordCountAnswers.push_back(DialogCancelled);
  window.CreateTable();
  EXPECT_EQ(port.messages.back(), (DialogMessage{"キャンセルしました！", "テーブル作成"}));
  EXPECT_EQ(state.Table.recordCount(), 150);
  window.Explain();
  EXPECT_EQ(port.openedFiles, (std::vector<std::string>{"HashReadMe.txt"}));
}

}  // namespace
}  // namespace fixrec::testing
