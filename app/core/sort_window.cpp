#include "app/core/sort_window.h"

#include <utility>

#include "app/core/create_table_command.h"
#include "app/core/dialog_rules.h"
#include "app/core/listing_command.h"
#include "app/core/result_slots.h"
#include "app/core/run_texts.h"
#include "app/core/sort_key_rules.h"

namespace fixrec {

SortWindow::SortWindow(DemoState& state, UiPort& port, CounterSource& counter,
                       SecondsSource seconds)
    : state_(state), port_(port), counter_(counter), seconds_(std::move(seconds)) {}

void SortWindow::ShowMessage(const char* text, const char* caption) {
  port_.ShowMessage({text, caption});
}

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

void SortWindow::Open() {
  const int32_t now = seconds_();
  SeedRandom(state_.Random, static_cast<uint32_t>(now));
  ResetDemoState(state_);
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
  if (code == DialogCancelled || code == state_.KeySelection) return;
  ApplySortKeyCode(state_, code);
  keyStatusText_ = state_.Keys[0].position == -1 ? KeyUnsetLabel : KeySetLabel;
  port_.RefreshLabels();
}

void SortWindow::ListResult(ResultSlot slot) {
  const ResultSlotInfo& info = ResultSlotOf(slot);
  ListBlock(port_, state_.*info.block, state_.*info.state, info.listingFile, state_.KeyMarks,
            {info.notRunMessage, "実行結果表示"});
}

void SortWindow::ExplainQuickSort() { port_.OpenInTextViewer(QuickSortReadMeFile); }

void SortWindow::ExplainPickupBubbleSort() { port_.OpenInTextViewer(PickupBubbleSortReadMeFile); }

void SortWindow::SetQuickSortOption() {
  const std::optional<uint32_t> value = port_.RunQuickSortOptionDialog(state_.PickupCutoff);
  if (!value) return;
  if (const auto cutoff = AcceptedPickupCutoff(*value)) {
    state_.PickupCutoff = *cutoff;
  } else {
    ShowMessage(CutoffTooSmallMessage, "");
  }
}

}  // namespace fixrec
