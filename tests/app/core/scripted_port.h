// A scripted UiPort for the window model tests: answers come from queues the test fills, and
// every message, question, refresh and opened file is recorded in order.
#ifndef FIXREC_TESTS_APP_CORE_SCRIPTED_PORT_H
#define FIXREC_TESTS_APP_CORE_SCRIPTED_PORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/stopwatch.h"
#include "app/core/ui_port.h"

namespace fixrec::testing {

struct SearchKeyAnswer {
  int32_t result;  // field number, or DialogCancelled
  int32_t searchCount;
  int32_t hitPercent;
};

class ScriptedPort : public UiPort {
 public:
  // Answers, taken from the front. A dialog or question without a scripted answer fails the
  // test and is cancelled.
  std::deque<bool> runAnswers;
  std::deque<CountChoice> recordCountAnswers;
  std::deque<int32_t> sortKeyAnswers;
  std::deque<int32_t> compareAnswers;
  std::deque<SearchKeyAnswer> searchKeyAnswers;
  std::deque<std::optional<uint32_t>> optionAnswers;

  // What the port was shown, in order.
  std::vector<DialogMessage> messages;
  std::vector<DialogMessage> questions;
  std::vector<int32_t> estimateSeconds;  // the seconds of each question
  std::vector<std::string> openedFiles;
  std::vector<std::string> events;  // "message <caption>|<text>", "ask ...", "refresh", ...
  int refreshes = 0;

  // What the dialogs were opened with.
  std::vector<int32_t> sortKeyDialogOpenings;
  std::vector<SearchKeySettings> searchKeyDialogOpenings;
  std::vector<int32_t> optionDialogOpenings;
  std::vector<std::pair<int32_t, int32_t>> recordCountDialogOpenings;

  // Called at every refresh and every question, so a test can look at the labels then.
  std::function<void()> onRefresh;
  std::function<void()> onAsk;

  void ShowMessage(const DialogMessage& message) override {
    messages.push_back(message);
    events.push_back("message " + message.caption + "|" + message.text);
  }
  void OpenInTextViewer(const std::string& fileName) override {
    openedFiles.push_back(fileName);
    events.push_back("open " + fileName);
  }
  bool ConfirmRun(const RunEstimate& estimate) override {
    questions.push_back(estimate.question);
    estimateSeconds.push_back(estimate.seconds);
    events.push_back("ask " + estimate.question.caption + "|" + estimate.question.text);
    if (onAsk) onAsk();
    return Take(runAnswers, false, "run question");
  }
  CountChoice RunRecordCountDialog(int32_t recordCount, int32_t duplicatePercent) override {
    recordCountDialogOpenings.emplace_back(recordCount, duplicatePercent);
    return Take(recordCountAnswers, DialogCancelled, "record count dialog");
  }
  int32_t RunSortKeyDialog(int32_t keySelection) override {
    sortKeyDialogOpenings.push_back(keySelection);
    return Take(sortKeyAnswers, DialogCancelled, "sort key dialog");
  }
  int32_t RunCompareChoiceDialog() override {
    return Take(compareAnswers, DialogCancelled, "compare choice dialog");
  }
  int32_t RunSearchKeyDialog(SearchKeySettings& settings) override {
    searchKeyDialogOpenings.push_back(settings);
    const SearchKeyAnswer answer =
        Take(searchKeyAnswers, SearchKeyAnswer{DialogCancelled, 0, 0}, "search key dialog");
    if (answer.result != DialogCancelled) {
      settings.searchCount = answer.searchCount;
      settings.hitPercent = answer.hitPercent;
    }
    return answer.result;
  }
  std::optional<uint32_t> RunQuickSortOptionDialog(int32_t pickupCutoff) override {
    optionDialogOpenings.push_back(pickupCutoff);
    return Take(optionAnswers, std::optional<uint32_t>{}, "quick sort option dialog");
  }
  void RefreshLabels() override {
    ++refreshes;
    events.push_back("refresh");
    if (onRefresh) onRefresh();
  }

  // Texts of the messages shown so far, in order.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text);
    return texts;
  }

 private:
  template <typename T>
  static T Take(std::deque<T>& answers, T fallback, const char* what) {
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return fallback;
    }
    T answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// A counter whose frequency and readings the test chooses. Readings come from the front of
// the queue; once it is empty every read repeats the last value (a difference of 0).
class ScriptedCounter : public CounterSource {
 public:
  uint64_t frequency = 1000;
  std::deque<uint64_t> readings;

  uint64_t ReadCounterFrequency() override { return frequency; }
  uint64_t ReadCounter() override {
    if (!readings.empty()) {
      last_ = readings.front();
      readings.pop_front();
    }
    return last_;
  }

 private:
  uint64_t last_ = 0;
};

}  // namespace fixrec::testing

#endif  // FIXREC_TESTS_APP_CORE_SCRIPTED_PORT_H
