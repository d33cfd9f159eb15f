/*
 * Tests the timed sort runs of the sort window for its four sort kinds. A run checks for a table
 * and then for a key, times a small sample, scales that to an estimate and asks; if accepted, it
 * sorts a copy of the table under the counter and stores it as the result of its kind. The two
 * quick sorts share one result, listing state and time label. Since the scripted counter hands out
 * its readings in order, a test queues two for the estimate and two more for the run, or just the
 * first two when it refuses the question.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/core/sort_key_rules.h"
#include "window_fixtures.h"

namespace fixrec::testing {
namespace {

constexpr int32_t IdAscending = 0x01;
constexpr int32_t Char1Ascending = 0x07;

// The member pointers let one loop reach the state and result that belong to a sort kind, as in
// state.*row.result.
struct RowCase {
  SortRunKind kind;
  const char* caption;
  ListingState DemoState::*resultState;
  TableBlock DemoState::*result;
};
// Quick and FastQuick point to the same members, so the later of the two runs overwrites the
// result of the earlier one.
constexpr RowCase Rows[] = {
    {SortRunKind::Quick, "QuickSort", &DemoState::QuickState, &DemoState::QuickResult},
    {SortRunKind::FastQuick, "QuickSort", &DemoState::QuickState, &DemoState::QuickResult},
    {SortRunKind::Pickup, "PicUpSort", &DemoState::PickupState, &DemoState::PickupResult},
    {SortRunKind::Bubble, "BubleSort", &DemoState::BubbleState, &DemoState::BubbleResult}};

TEST_F(SortWindowTest, OpensWithFreshTexts) {
  for (const std::string* text :
       {&window.quickTimeText(), &window.pickupTimeText(), &window.bubbleTimeText()}) {
    EXPECT_EQ(*text, "まだ測定されていません！");
  }
  EXPECT_EQ(window.recordCountText(), "レコード数：　未設定");
  EXPECT_EQ(window.keyStatusText(), "検索キー：　未設定");
  EXPECT_EQ(state.RandomSeed, FixedSeconds);
  EXPECT_EQ(window.counterFrequency(), counter.frequency);
}

TEST_F(SortWindowTest, PreconditionsNameTheRowsCaption) {
  // No table and no key are set yet, and just the table is reported. The second loop, with a table
  // in place, reaches the key check.
  for (const auto& row : Rows) {
    port.messages.clear();
    window.TimedSortRun(row.kind);
    EXPECT_EQ(port.MessageTexts(), (std::vector<std::string>{"レコードが作成されていません！"}));
    EXPECT_EQ(port.messages[0].caption, row.caption);
  }
  MakeTable(20, 0);
  for (const auto& row : Rows) {
    port.messages.clear();
    window.TimedSortRun(row.kind);
    EXPECT_EQ(port.messages,
              (std::vector<DialogMessage>{{"ソートキーが設定されていません！", row.caption}}));
  }
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(SortWindowTest, EveryRunSortsACopyAndPassesTheMarkTest) {
  MakeTable(300, 20);
  ChooseKeys(Char1Ascending);
  for (const auto& row : Rows) {
    port.messages.clear();
    // All states are set to Listed first, so finding Pending afterwards proves that this run
    // changed its own.
    state.QuickState = state.PickupState = state.BubbleState = ListingState::Listed;
    const SortRunReport report = RunAccepted(row.kind);
    EXPECT_TRUE(report.ran);
    EXPECT_TRUE(report.markOk);
    EXPECT_EQ(port.MessageTexts(), (std::vector<std::string>{"終了！！"}));
    EXPECT_EQ(port.messages[0].caption, "");
    EXPECT_EQ(port.questions.back().caption, row.caption);
    EXPECT_EQ(state.*row.resultState, ListingState::Pending) << "a new result is listed again";
    const TableBlock& result = state.*row.result;
    ASSERT_EQ(result.recordCount(), 300);
    // The order is checked again on the stored records themselves, independently of the mark test
    // that the run reports.
    EXPECT_EQ(SortCheck1(result.data(), 196, 300, 69, 1, SORT_KEY_CHARACTERS, 0), 1) << row.caption;
  }
  ASSERT_EQ(state.QuickResult.recordCount(), 300);
  EXPECT_NE(std::memcmp(state.QuickResult.data(), state.Table.data(), state.Table.byteCount()), 0)
      << "the table itself stays unsorted";
  // The pickup result is checked once more after the bubble run, which must not have disturbed it.
  EXPECT_EQ(SortCheck1(state.PickupResult.data(), 196, 300, 69, 1, SORT_KEY_CHARACTERS, 0), 1);
}

TEST_F(SortWindowTest, SortingTextIsShownBeforeTheTimedCall) {
  MakeTable(50, 0);
  ChooseKeys(IdAscending);
  std::vector<std::string> seen;
  // Set after the table and key commands, whose own refreshes would otherwise appear in the list.
  port.onRefresh = [&] { seen.push_back(window.pickupTimeText()); };
  counter.frequency = 1000;
  // Estimate: 0 and 0; run: 100 and 1334 counts, 1234 ms.
  counter.readings = {0, 0, 100, 1334};
  // The run starts at 100 and ends at 1334, and with 1000 counts per second the difference of 1234
  // counts is 1234 ms.
  RunAccepted(SortRunKind::Pickup);
  EXPECT_EQ(seen, (std::vector<std::string>{"ソート実行中...", "時間：    1234 ms(ミリ秒)\n"}));
  EXPECT_EQ(window.quickTimeText(), "まだ測定されていません！");
}

TEST_F(SortWindowTest, CancelAtTheEstimateKeepsTheOlderResult) {
  MakeTable(40, 0);
  ChooseKeys(IdAscending);
  RunAccepted(SortRunKind::Bubble);
  // Set to Listed so that a cancelled run that still marked its result as new would be noticed.
  state.BubbleState = ListingState::Listed;
  // The address is kept, not the content, so the later comparison also catches a result that was
  // replaced by an equal copy.
  const TableRecord* before = state.BubbleResult.data();
  const std::string timeText = window.bubbleTimeText();
  // The run draws a random mark only after the question is accepted, so a refusal must leave the
  // generator where it was.
  const uint32_t randomState = state.Random.state;

  port.runAnswers.push_back(false);
  const SortRunReport report = window.TimedSortRun(SortRunKind::Bubble);
  EXPECT_FALSE(report.ran);
  EXPECT_EQ(state.BubbleResult.data(), before);
  EXPECT_EQ(state.BubbleState, ListingState::Listed);
  EXPECT_EQ(window.bubbleTimeText(), timeText);
  EXPECT_EQ(state.Random.state, randomState) << "no mark was drawn";
}

// The estimate texts for a 10000-record table: quick rows scale a 500-record sample by
// A = floor(10000 ln 10000) = 92103 over B = floor(500 ln 500) = 3107; pickup and bubble rows
// scale a 100-record sample by (10000 / 100)^2.
struct EstimateCase {
  SortRunKind kind;
  uint64_t frequency;
  uint64_t sampleCounts;
  int32_t seconds;  // what the port is told, besides the question
  const char* question;
  const char* reason;
};

TEST_F(SortWindowTest, EstimateArithmeticAndTexts) {
  MakeTable(10000, 20);
  ChooseKeys(IdAscending);
  // Whole seconds are taken before one is added, so the remainder is dropped: 58012 counts at 1000
  // per second give 58 and then 59. The FastQuick row lands exactly on 60, where the text changes
  // to minutes and seconds.
  const EstimateCase cases[] = {
      {SortRunKind::Quick, 1000, 1957, 59, "          59 秒くらいかかります\n実行しますか？\n",
       "92103 * 1957 / 3107 = 58012 counts: 58 s, plus one"},
      {SortRunKind::FastQuick, 1000, 1991, 60,
       "           1 分            0 秒くらいかかります\n実行しますか？\n",
       "92103 * 1991 / 3107 = 59020 counts: 59 s, plus one"},
      {SortRunKind::Pickup, 1000000, 5899, 59, "          59 秒くらいかかります\n実行しますか？\n",
       "5899 * 10000 = 58990000 counts: 58 s, plus one"},
      {SortRunKind::Bubble, 1000000, 12345, 124,
       "           2 分            4 秒くらいかかります\n実行しますか？\n",
       "12345 * 10000 = 123450000 counts: 123 s, plus one"},
      {SortRunKind::Quick, 1000, 0, 1, "           1 秒くらいかかります\n実行しますか？\n",
       "a zero estimate still asks, for 1 second"},
  };
  for (const auto& c : cases) {
    counter.frequency = c.frequency;
    // A reopened window has no key, so table and key are set again after every Open.
    window.Open();  // reads the frequency
    MakeTable(10000, 20);
    ChooseKeys(IdAscending);
    // Starting at 1000 instead of 0 shows that the difference of the readings counts, not the
    // second reading alone.
    counter.readings = {1000, 1000 + c.sampleCounts};
    // Refusing ends each case at its estimate, so the 10000 records are never really sorted by the
    // slow methods.
    port.runAnswers.push_back(false);
    window.TimedSortRun(c.kind);
    ASSERT_FALSE(port.questions.empty());
    EXPECT_EQ(port.questions.back().text, c.question) << c.reason;
    EXPECT_EQ(port.estimateSeconds.back(), c.seconds) << c.reason;
  }
}

TEST_F(SortWindowTest, SmallTablesUseTheWholeTableAsSample) {
  // This frequency lies between 1200 and 1234, so the rounding shows in the text: 1200 / 1201 is 0
  // s, while an unrounded 1234 / 1201 would be 1 s.
  counter.frequency = 1201;
  window.Open();
  MakeTable(50, 0);
  ChooseKeys(IdAscending);
  // 50 records, d = 1234: c = 1234 rounded down to a multiple of 50 = 1200 counts, 0 s.
  counter.readings = {0, 1234};
  port.runAnswers.push_back(false);
  window.TimedSortRun(SortRunKind::Pickup);
  EXPECT_EQ(port.questions.back().text, "           1 秒くらいかかります\n実行しますか？\n");
  // The quick rows use the measured time unscaled: 1234 counts, 1 s.
  counter.readings = {0, 1234};
  // The same 1234 counts now give 1 s, and with the added one the question says 2.
  port.runAnswers.push_back(false);
  window.TimedSortRun(SortRunKind::Quick);
  EXPECT_EQ(port.questions.back().text, "           2 秒くらいかかります\n実行しますか？\n");
}

TEST_F(SortWindowTest, RejectedCutoffShowsTheLibraryErrorAndKeepsTheUnsortedCopy) {
  MakeTable(200, 0);
  ChooseKeys(IdAscending | 0x10);  // ID descending, so an unsorted copy cannot pass
  // The option dialog accepts 129, since it enforces just the lower limit. The sort call itself is
  // what rejects the value, so the error appears during the run.
  port.optionAnswers.push_back(129u);
  window.SetQuickSortOption();
  ASSERT_EQ(state.PickupCutoff, 129);

  for (SortRunKind kind : {SortRunKind::Quick, SortRunKind::FastQuick}) {
    port.events.clear();
    // Estimate and run take two readings each: 0 and 0 for the sample, then 0 and 5000 for the
    // timed call.
    counter.readings = {0, 0, 0, 5000};
    const SortRunReport report = RunAccepted(kind);
    EXPECT_EQ(report.status, SORT_BAD_PICKUP_CUTOFF);
    // The first refresh shows the running text and the second the measured time. The error message
    // comes between them, and the closing message still follows, so a rejected sort goes through
    // the same steps as a good one.
    const std::vector<std::string> expected = {
        std::string("ask QuickSort|") + "           1 秒くらいかかります\n実行しますか？\n",
        "refresh", std::string("message SortError|") + SortErrorText(-13), "refresh",
        "message |終了！！"};
    EXPECT_EQ(port.events, expected);
    EXPECT_EQ(window.quickTimeText(), "時間：    5000 ms(ミリ秒)\n");
    EXPECT_EQ(state.QuickState, ListingState::Pending);
    // The result matches the table byte for byte, so the copy was made before the sort refused and
    // is kept as it was.
    EXPECT_EQ(std::memcmp(state.QuickResult.data(), state.Table.data(), state.Table.byteCount()),
              0);
  }
}

TEST_F(SortWindowTest, OptionDialogRules) {
  struct OptionCase {
    std::optional<uint32_t> answer;
    int32_t cutoff;
    bool refused;
  };
  // The rows depend on their order, because each starts with the cutoff left by the one before: 32
  // at first, 9 from the second row until 1000 is accepted. 9 is the smallest value allowed. The
  // two largest inputs are refused like small ones; as signed 32-bit numbers they are negative.
  const OptionCase cases[] = {{8u, 32, true},      {9u, 9, false},         {std::nullopt, 9, false},
                              {0u, 9, true},       {2147483648u, 9, true}, {4294967295u, 9, true},
                              {1000u, 1000, false}};
  for (const auto& c : cases) {
    port.messages.clear();
    port.optionAnswers.push_back(c.answer);
    window.SetQuickSortOption();
    EXPECT_EQ(state.PickupCutoff, c.cutoff);
    if (c.refused) {
      EXPECT_EQ(port.messages, (std::vector<DialogMessage>{{"８以下は指定できません！", ""}}));
    } else {
      EXPECT_TRUE(port.messages.empty());
    }
  }
  // The cutoff is 1000 at this point, so the 32 offered afterwards can come only from reopening.
  window.Close();
  window.Open();
  port.optionAnswers.push_back(std::nullopt);
  window.SetQuickSortOption();
  EXPECT_EQ(port.optionDialogOpenings.back(), 32) << "a reopened window offers 32";
}

// One record is the smallest table that can be sorted. The logarithm of 1 is 0, so an n log n
// scale has nothing to divide by here, and the estimate must get through without it.
TEST_F(SortWindowTest, OneRecordTable) {
  MakeTable(1, 100);
  ChooseKeys(Char1Ascending);
  for (const auto& row : Rows) {
    const SortRunReport report = RunAccepted(row.kind);
    EXPECT_EQ(report.status, SORT_OK);
    EXPECT_TRUE(report.markOk);
  }
}

TEST_F(SortWindowTest, ReopenedWindowStartsFresh) {
  MakeTable(20, 0);
  ChooseKeys(IdAscending);
  RunAccepted(SortRunKind::Bubble);
  // Closing gives up the table and the results, while the labels and settings are checked after
  // the next Open.
  window.Close();
  EXPECT_TRUE(state.Table.empty());
  EXPECT_TRUE(state.BubbleResult.empty());
  window.Open();
  EXPECT_EQ(state.BubbleState, ListingState::None);
  EXPECT_EQ(state.KeySelection, 0);
  EXPECT_EQ(state.Keys[0].position, -1);
  EXPECT_EQ(state.RecordCount, 10000);
  EXPECT_EQ(window.bubbleTimeText(), "まだ測定されていません！");
  EXPECT_EQ(window.keyStatusText(), "検索キー：　未設定");
  EXPECT_EQ(state.KeyMarks[1], 1) << "the key marks outlive the window";
  port.recordCountAnswers.push_back(DialogCancelled);
  window.CreateTable();
  // The dialog offers the defaults of 10000 records and 20 percent again, not the 20 records and 0
  // percent used before closing.
  EXPECT_EQ(port.recordCountDialogOpenings.back(), (std::pair<int32_t, int32_t>{10000, 20}));
}

}  // namespace
}  // namespace fixrec::testing
