// The four timed sort runs of the sort window and their time estimate.
#include <cmath>

#include "app/core/listing_command.h"
#include "app/core/result_slots.h"
#include "app/core/run_texts.h"
#include "app/core/sort_entries.h"
#include "app/core/sort_window.h"
#include "sortlib/sortlib.h"

namespace fixrec {

// How the estimate scales the sample's time to the whole table.
enum class EstimateRule { NLogN, NSquared };

struct SortWindow::RunRow {
  SortAlgorithm algorithm;          // the timed run
  SortAlgorithm estimateAlgorithm;  // the sample sort of the estimate
  EstimateRule rule;
  int32_t sampleCap;
  ResultSlot slot;
  const char* caption;
};

const SortWindow::RunRow& SortWindow::Row(SortRunKind kind) {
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

namespace {

// floor(count * ln count), truncated toward zero to 64 bits.
uint64_t NLogN(int32_t count) {
  return static_cast<uint64_t>(static_cast<double>(count) * std::log(static_cast<double>(count)));
}

// The sample's counter difference d scaled from n to N records.
uint64_t ScaleSampleTime(EstimateRule rule, uint64_t d, int32_t bigN, int32_t n) {
  const auto N64 = static_cast<uint64_t>(bigN);
  const auto n64 = static_cast<uint64_t>(n);
  if (rule == EstimateRule::NSquared) return N64 * d / n64 / n64 * N64;
  if (bigN == n) return d;
  const uint64_t b = NLogN(n);
  // n is at least 2 here (it is the cap, below N), so b is positive.
  return b == 0 ? d : NLogN(bigN) * d / b;
}

}  // namespace

bool SortWindow::EstimateSortTime(SortRunKind kind) {
  const RunRow& row = Row(kind);
  const int32_t bigN = state_.Table.recordCount();
  if (bigN <= 0) return false;
  const int32_t n = bigN < row.sampleCap ? bigN : row.sampleCap;

  TableBlock sample = TableBlock::CopyOf(state_.Table.data(), n);
  if (!sample) {
    ShowMessage(SortOutOfMemoryMessage, row.caption);
    return false;
  }
  const uint64_t t0 = counter_.ReadCounter();
  // A failing sample sort (for instance a cutoff the library refuses) still gives a time.
  CallSortEntry(row.estimateAlgorithm, state_, sample.data(), n, nullptr);
  const uint64_t t1 = counter_.ReadCounter();
  sample.Reset();

  const uint64_t counts = ScaleSampleTime(row.rule, CounterDelta(t1, t0), bigN, n);
  // Whole seconds, rounded up by adding one even when the division is exact.
  const uint32_t low = static_cast<uint32_t>(ElapsedSeconds(counts, counterFrequency_));
  const auto seconds = static_cast<int32_t>(low + 1u);
  lastEstimateSeconds_ = seconds;
  return port_.ConfirmRun({seconds, {EstimateQuestion(seconds), row.caption}});
}

SortRunReport SortWindow::TimedSortRun(SortRunKind kind) {
  const RunRow& row = Row(kind);
  SortRunReport report;
  if (!state_.Table || state_.TableState == ListingState::None) {
    ShowMessage(NoTableMessage, row.caption);
    return report;
  }
  if (state_.Keys[0].position == -1) {
    ShowMessage(NoSortKeyMessage, row.caption);
    return report;
  }
  lastEstimateSeconds_ = 0;
  const bool go = EstimateSortTime(kind);
  report.estimateSeconds = lastEstimateSeconds_;
  if (!go) return report;

  const ResultSlotInfo& info = ResultSlotOf(row.slot);
  TableBlock& result = state_.*info.block;
  ListingState& resultState = state_.*info.state;
  TableBlock copy = TableBlock::CopyOf(state_.Table);
  if (!copy) {
    // Make room by releasing the previous result, then try once more.
    result.Reset();
    copy = TableBlock::CopyOf(state_.Table);
  }
  if (!copy) {
    resultState = ListingState::None;
    ShowMessage(SortOutOfMemoryMessage, row.caption);
    return report;
  }
  result = std::move(copy);
  const int32_t count = result.recordCount();

  int32_t mark = NextRandom(state_.Random) % count;
  const uint32_t markedId = result.data()[mark].id;
  std::string& timeText = TimeText(row.slot);
  timeText = SortingText;
  port_.RefreshLabels();

  const uint64_t t0 = counter_.ReadCounter();
  report.status = CallSortEntry(row.algorithm, state_, result.data(), count, &mark);
  // The library's message box belongs to the timed span, as it always did.
  if (report.status != SORT_OK) ShowSortError(report.status);
  const uint64_t t1 = counter_.ReadCounter();
  report.ran = true;
  report.milliseconds = ElapsedMilliseconds(CounterDelta(t1, t0), counterFrequency_);
  timeText = MillisecondsText("時間：", report.milliseconds);
  port_.RefreshLabels();

  report.markOk = mark >= 0 && mark < count && result.data()[mark].id == markedId;
  if (!report.markOk) ShowMessage(MarkErrorMessage, "");
  resultState = ListingState::Pending;
  ShowMessage(SortFinishedMessage, "");
  return report;
}

}  // namespace fixrec
