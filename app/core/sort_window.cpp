// The sort demo window: opening, closing, the table, key and option commands, the four timed
// sort runs with their time estimate, and the checks and comparison of their results.
#include "app/core/sort_window.h"

#include <utility>

#include "app/core/control_ids.h"
#include "app/core/create_table_command.h"
#include "app/core/dialog_rules.h"
#include "app/core/listing_command.h"
#include "app/core/result_checks.h"
#include "app/core/result_slots.h"
#include "app/core/run_texts.h"
#include "app/core/sort_entries.h"
#include "app/core/sort_estimate.h"
#include "app/core/sort_key_rules.h"
#include "sortlib/sortlib.h"

namespace fixrec {

// Ties each run button to its sort, its sample sort and its output slot. The start check, the
// estimate and the run all fetch the same row, so their messages share one caption.
struct SortWindow::RunRow {
  SortAlgorithm algorithm;          // the timed run
  SortAlgorithm estimateAlgorithm;  // the sample sort of the estimate
  EstimateRule rule;
  // Upper limit of the sample size: with a cap of 500, a table of 300 records is sampled whole and
  // one of 20000 by 500 records.
  int32_t sampleCap;
  ResultSlot slot;
  const char* caption;
};

const SortWindow::RunRow& SortWindow::Row(SortRunKind kind) {
  // The rows must stay in the order of the SortRunKind enumerators, because the kind's value is
  // the index. Both quick sort rows name ResultSlot::Quick, so a run of either replaces the
  // other's result and time text.
  static const RunRow rows[4] = {
      {SortAlgorithm::Quick, SortAlgorithm::Quick, EstimateRule::NLogN, 500, ResultSlot::Quick,
       "QuickSort"},
      // The fast quick sort is estimated by timing the plain quick sort.
      {SortAlgorithm::FastQuick, SortAlgorithm::Quick, EstimateRule::NLogN, 500, ResultSlot::Quick,
       "QuickSort"},
      {SortAlgorithm::Pickup, SortAlgorithm::Pickup, EstimateRule::NSquared, 100,
       ResultSlot::Pickup, "PicUpSort"},
      {SortAlgorithm::Bubble, SortAlgorithm::Bubble, EstimateRule::NSquared, 100,
       ResultSlot::Bubble, "BubleSort"},
  };
  return rows[static_cast<int>(kind)];
}

// Reads nothing yet. Until Open sets counterFrequency_ it is 0, the elapsed-time functions return
// 0, and an estimate would come out as 1 second.
SortWindow::SortWindow(DemoState& state, UiPort& port, CounterSource& counter,
                       SecondsSource seconds)
    : state_(state), port_(port), counter_(counter), seconds_(std::move(seconds)) {}

void SortWindow::ShowMessage(const char* text, const char* caption) {
  port_.ShowMessage({text, caption});
}

// Returns the member itself, so assigning to the result changes the label text that labels()
// points to.
std::string& SortWindow::TimeText(ResultSlot slot) {
  switch (slot) {
    case ResultSlot::Pickup:
      return pickupTimeText_;
    case ResultSlot::Bubble:
      return bubbleTimeText_;
    case ResultSlot::Quick:
      break;
  }
  return quickTimeText_;
}

// The entries point at the members, not at copies, so a later text change shows through an array
// fetched earlier. They are valid only while this window exists.
std::array<LabelText, 5> SortWindow::labels() const {
  return {{{SortWindowIds::QuickTime, &quickTimeText_},
           {SortWindowIds::PickupTime, &pickupTimeText_},
           {SortWindowIds::BubbleTime, &bubbleTimeText_},
           {SortWindowIds::RecordCount, &recordCountText_},
           {SortWindowIds::KeyStatus, &keyStatusText_}}};
}

void SortWindow::Open() {
  const int32_t now = seconds_();
  SeedRandom(state_.Random, static_cast<uint32_t>(now));
  ResetDemoState(state_);
  // Stored after the reset, so the state ends up holding the same time that seeded the generator.
  state_.RandomSeed = now;
  counterFrequency_ = counter_.ReadCounterFrequency();
  quickTimeText_ = NotMeasuredText;
  pickupTimeText_ = NotMeasuredText;
  bubbleTimeText_ = NotMeasuredText;
  recordCountText_ = RecordCountUnsetLabel;
  keyStatusText_ = KeyUnsetLabel;
  port_.RefreshLabels();
}

void SortWindow::Close() {
  state_.Table.Reset();
  state_.QuickResult.Reset();
  state_.PickupResult.Reset();
  state_.BubbleResult.Reset();
  ResetDemoState(state_);
}

void SortWindow::CreateTable() { RunCreateTableCommand(state_, port_, recordCountText_); }

void SortWindow::ListTable() { ListTableCommand(port_, state_); }

void SortWindow::SetKeys() {
  const int32_t code = port_.RunSortKeyDialog(state_.KeySelection);
  // Choosing the code already in force counts as no change: keys and text stay untouched.
  if (code == DialogCancelled || code == state_.KeySelection) return;
  ApplySortKeyCode(state_, code);
  // The text follows the applied keys rather than the code, using the same -1 test that refuses a
  // run in SortRunCanStart.
  keyStatusText_ = state_.Keys[0].position == -1 ? KeyUnsetLabel : KeySetLabel;
  port_.RefreshLabels();
}

void SortWindow::ListResult(ResultSlot slot) {
  // The block and state entries are pointers to DemoState members, which lets one code path serve
  // all three slots.
  const ResultSlotInfo& info = ResultSlotOf(slot);
  ListBlock(port_, state_.*info.block, state_.*info.state, info.listingFile, state_.KeyMarks,
            {info.notRunMessage, "実行結果表示"});
}

void SortWindow::ExplainQuickSort() { port_.OpenInTextViewer(QuickSortReadMeFile); }

void SortWindow::ExplainPickupBubbleSort() { port_.OpenInTextViewer(PickupBubbleSortReadMeFile); }

void SortWindow::SetQuickSortOption() {
  const std::optional<uint32_t> value = port_.RunQuickSortOptionDialog(state_.PickupCutoff);
  if (!value) return;
  // A refused number leaves the stored cutoff as it was.
  if (const auto cutoff = AcceptedPickupCutoff(*value)) {
    state_.PickupCutoff = *cutoff;
  } else {
    ShowMessage(CutoffTooSmallMessage, "");
  }
}

bool SortWindow::EstimateSortTime(SortRunKind kind) {
  const RunRow& row = Row(kind);
  const int32_t bigN = state_.Table.recordCount();
  // Leaves without a message. Past this point n is at least 1, and TimedSortRun relies on the
  // refusal for a record count above 0.
  if (bigN <= 0) return false;
  const int32_t n = bigN < row.sampleCap ? bigN : row.sampleCap;

  // Sorting a copy keeps the user's table in its own order.
  TableBlock sample = TableBlock::CopyOf(state_.Table.data(), n);
  if (!sample) {
    ShowMessage(SortOutOfMemoryMessage, row.caption);
    return false;
  }
  const uint64_t t0 = counter_.ReadCounter();
  // A failing sample sort (for instance a cutoff the library refuses) still gives a time.
  CallSortEntry(row.estimateAlgorithm, state_, sample.data(), n, nullptr);
  const uint64_t t1 = counter_.ReadCounter();
  // Released before ConfirmRun, which blocks until the user answers, so the memory is not held
  // during the question.
  sample.Reset();

  const uint64_t counts = ScaleSampleTime(row.rule, CounterDelta(t1, t0), bigN, n);
  // Whole seconds, rounded up by adding one even when the division is exact.
  const uint32_t low = static_cast<uint32_t>(ElapsedSeconds(counts, counterFrequency_));
  // With a frequency of 1000000000, counts of 2500000000 give low 2 and the question says 3
  // seconds; a sample too short to measure gives 1.
  const auto seconds = static_cast<int32_t>(low + 1u);
  // Kept in members because the return value carries only the answer; TimedSortRun reports the
  // estimate even after a cancel.
  lastEstimateSeconds_ = seconds;
  lastEstimateMilliseconds_ = EstimateMilliseconds(counts, counterFrequency_);
  return port_.ConfirmRun({seconds, {EstimateQuestion(seconds), row.caption}});
}

bool SortWindow::SortRunCanStart(SortRunKind kind) {
  const RunRow& row = Row(kind);
  if (!state_.Table || state_.TableState == ListingState::None) {
    ShowMessage(NoTableMessage, row.caption);
    return false;
  }
  if (state_.Keys[0].position == -1) {
    ShowMessage(NoSortKeyMessage, row.caption);
    return false;
  }
  return true;
}

SortRunReport SortWindow::TimedSortRun(SortRunKind kind) {
  const RunRow& row = Row(kind);
  SortRunReport report;
  if (!SortRunCanStart(kind)) return report;
  // Cleared first, since EstimateSortTime can return early without writing them and the report
  // would then show the previous run's estimate.
  lastEstimateSeconds_ = 0;
  lastEstimateMilliseconds_ = 0;
  const bool go = EstimateSortTime(kind);
  report.estimateSeconds = lastEstimateSeconds_;
  report.estimateMilliseconds = lastEstimateMilliseconds_;
  // Up to here the previous result, its state and its time text are unchanged, so a cancel loses
  // nothing.
  if (!go) return report;

  const ResultSlotInfo& info = ResultSlotOf(row.slot);
  TableBlock& result = state_.*info.block;
  ListingState& resultState = state_.*info.state;
  // The first try needs room for the table, the old result and the new copy together; the retry
  // needs only the table and one copy.
  TableBlock copy = TableBlock::CopyOf(state_.Table);
  if (!copy) {
    // Make room by releasing the previous result, then try once more.
    result.Reset();
    copy = TableBlock::CopyOf(state_.Table);
  }
  if (!copy) {
    // The old result was released for the retry, so the slot must no longer count as filled.
    resultState = ListingState::None;
    ShowMessage(SortOutOfMemoryMessage, row.caption);
    return report;
  }
  result = std::move(copy);
  const int32_t count = result.recordCount();

  // count is above 0 because the estimate refused an empty table. A random value of 12345 with
  // 1000 records marks index 345.
  int32_t mark = NextRandom(state_.Random) % count;
  // The id is taken before sorting, since the index alone cannot identify a record once records
  // move.
  const uint32_t markedId = result.data()[mark].id;
  std::string& timeText = TimeText(row.slot);
  timeText = SortingText;
  // Refreshed before the first counter reading, so drawing the label is not part of the measured
  // time.
  port_.RefreshLabels();

  const uint64_t t0 = counter_.ReadCounter();
  report.status = CallSortEntry(row.algorithm, state_, result.data(), count, &mark);
  // Comes before the error box, so a port's progress clock does not run on while the box is open.
  port_.NoteWorkEnded(report.status != SORT_OK);
  // The library's message box belongs to the timed span, as it always did.
  if (report.status != SORT_OK) ShowSortError(report.status);
  const uint64_t t1 = counter_.ReadCounter();
  report.ran = true;
  // A difference of 1234567890 at 1000000000 counts per second gives 1234; the fraction is
  // dropped.
  report.milliseconds = ElapsedMilliseconds(CounterDelta(t1, t0), counterFrequency_);
  timeText = MillisecondsText("時間：", report.milliseconds);
  port_.RefreshLabels();

  // The range tests come first so that a bad index is never used to read a record.
  report.markOk = mark >= 0 && mark < count && result.data()[mark].id == markedId;
  if (!report.markOk) ShowMessage(MarkErrorMessage, "");
  // Set even after a refused sort or a failed mark test, because the slot holds a new copy either
  // way.
  resultState = ListingState::Pending;
  port_.ShowRunFinished({SortFinishedMessage, ""});
  return report;
}

CheckOutcome SortWindow::CheckResult(ResultSlot slot) {
  const ResultSlotInfo& info = ResultSlotOf(slot);
  if (!ResultAvailable(state_, slot)) {
    ShowMessage(info.notRunMessage, CheckCaption);
    return CheckOutcome::NotAvailable;
  }
  // The copy is checked over the records it holds, under the keys chosen now.
  if (CheckOrder(state_, state_.*info.block) == 1) {
    ShowMessage(InOrderMessage, CheckCaption);
    return CheckOutcome::InOrder;
  }
  // Reached for every CheckOrder value other than 1. A result sorted under earlier keys can end
  // here after SetKeys changes them.
  ShowMessage(NotInOrderMessage, CheckCaption);
  return CheckOutcome::NotInOrder;
}

CompareOutcome SortWindow::CompareResults() {
  const int32_t choice = port_.RunCompareChoiceDialog();
  if (choice == DialogCancelled) return CompareOutcome::Cancelled;
  const auto [a, b] = UnpackCompareChoice(choice);
  // A code the dialog cannot produce is treated as a cancel rather than read out of range.
  if (choice < 0 || a > 2 || b > 2 || a == b) return CompareOutcome::Cancelled;

  // Goes by slot number, not by the order chosen, and stops at the first gap: with Bubble and
  // Quick chosen and both missing, only the Quick message appears.
  for (int32_t result = 0; result < 3; ++result) {
    const auto slot = static_cast<ResultSlot>(result);
    if ((a == result || b == result) && !ResultAvailable(state_, slot)) {
      ShowMessage(ResultSlotOf(slot).notRunMessage, CompareCaption);
      return CompareOutcome::NotAvailable;
    }
  }
  const TableBlock& first = state_.*ResultSlotOf(static_cast<ResultSlot>(a)).block;
  const TableBlock& second = state_.*ResultSlotOf(static_cast<ResultSlot>(b)).block;
  if (SameRecords(first, second)) {
    ShowMessage(EqualMessage, CompareCaption);
    return CompareOutcome::Equal;
  }
  // Records with equal keys may be placed differently by different algorithms, so a difference
  // does not prove that either result is out of order.
  port_.ShowMessage({MismatchMessage(state_.DuplicatePercent), CompareCaption});
  return CompareOutcome::Different;
}

}  // namespace fixrec
