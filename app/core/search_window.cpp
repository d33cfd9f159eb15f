#include "app/core/search_window.h"

#include <utility>

#include "app/core/create_table_command.h"
#include "app/core/listing_command.h"
#include "app/core/run_texts.h"
#include "app/core/sort_key_rules.h"

namespace fixrec {

SearchWindow::SearchWindow(DemoState& state, UiPort& port, CounterSource& counter,
                           SecondsSource seconds)
    : state_(state), port_(port), counter_(counter), seconds_(std::move(seconds)) {}

void SearchWindow::Open() {
  ResetDemoState(state_);
  state_.RandomSeed = seconds_();
  counterFrequency_ = counter_.ReadCounterFrequency();
  hashStatusText_ = NotMeasuredText;
  normalStatusText_ = NotMeasuredText;
  registrationTimeText_.clear();
  hashSearchTimeText_.clear();
  recordCountText_ = RecordCountUnsetLabel;
  keyStatusText_ = KeyUnsetLabel;
  searchCountText_ = SearchCountUnsetLabel;
  hashMatchText_.clear();
  normalMatchText_.clear();
  port_.RefreshLabels();
}

void SearchWindow::Close() {
  state_.Table.Reset();
  ResetDemoState(state_);
}

void SearchWindow::CreateTable() { RunCreateTableCommand(state_, port_, recordCountText_); }

void SearchWindow::ListTable() { ListTableCommand(port_, state_); }

void SearchWindow::SetKey() {
  SearchKeySettings settings{state_.KeySelection, state_.SearchCount, state_.HitPercent};
  const int32_t result = port_.RunSearchKeyDialog(settings);
  // Only a field number 0 .. 10 is an answer; anything else counts as a cancel.
  if (result < 0 || result > LastFieldNumber) return;
  state_.SearchCount = settings.searchCount;
  state_.HitPercent = settings.hitPercent;
  searchCountText_ = "検索数： " + std::to_string(state_.SearchCount);
  if (result != state_.KeySelection) {
    state_.KeySelection = result;
    if (result != 0) {
      SetSortKeyField(state_, result, 0);
      keyStatusText_ = KeySetLabel;
    } else {
      keyStatusText_ = KeyUnsetLabel;
    }
  }
  port_.RefreshLabels();
}

void SearchWindow::ChangeRandom() { state_.RandomSeed = seconds_(); }

void SearchWindow::Explain() { port_.OpenInTextViewer(HashReadMeFile); }

}  // namespace fixrec
