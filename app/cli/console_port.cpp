/*
 * Answers the windows' dialogs at once with values set beforehand, so a window runs its usual
 * course with nobody at the keyboard, and puts a message on one line.
 */
#include "app/cli/console_port.h"

#include <utility>

namespace fixrec::cli {

ConsolePort::ConsolePort(const ReportOptions& options, std::ostream& errors)
    : options_(options), errors_(errors) {}

void ConsolePort::ShowMessage(const DialogMessage& message) {
  if (muted_) return;
  std::string text = message.text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Breaks at the end are already gone, so "a\nb\n" comes out as "a b" with no blank after it.
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  if (!message.caption.empty()) errors_ << message.caption << ": ";
  errors_ << text << '\n';
}

void ConsolePort::OpenInTextViewer(const std::string&) {}

bool ConsolePort::ConfirmRun(const RunEstimate& estimate) {
  return estimate.seconds <= options_.maxSeconds;
}

CountChoice ConsolePort::RunRecordCountDialog(int32_t, int32_t) {
  return PackCountChoice(options_.records, options_.duplicates);
}

int32_t ConsolePort::RunSortKeyDialog(int32_t) { return options_.SortKeyCode(); }

int32_t ConsolePort::RunCompareChoiceDialog() {
  // The stored choice is used up: a second dialog without a new SetCompareChoice gets
  // DialogCancelled.
  return std::exchange(compareChoice_, DialogCancelled);
}

int32_t ConsolePort::RunSearchKeyDialog(SearchKeySettings& settings) {
  settings.searchCount = options_.searches;
  settings.hitPercent = options_.hits;
  return options_.searchField;
}

std::optional<uint32_t> ConsolePort::RunQuickSortOptionDialog(int32_t) {
  return static_cast<uint32_t>(options_.cutoff);
}

}  // namespace fixrec::cli
