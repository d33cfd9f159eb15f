// The search demo window without a toolkit: its nine label texts and every command.
//
// As with SortWindow, a view binds labels to these texts and buttons to the commands; the
// commands use only the UiPort, the DemoState passed in and the CounterSource. Library messages
// (ShowSearchError) reach the user through the search library's message handler, which the
// application points at the port (LibraryMessageForwarding).
#ifndef FIXREC_APP_CORE_SEARCH_WINDOW_H
#define FIXREC_APP_CORE_SEARCH_WINDOW_H

#include <array>
#include <cstdint>
#include <string>

#include "app/core/hash_structure.h"
#include "app/core/stopwatch.h"
#include "app/core/ui_port.h"
#include "table/demo_state.h"

namespace fixrec {

inline constexpr const char* SearchWindowTitle =
    "高速検索アルゴリズムライブラリ評価版（高速版As)(TORVEKA01)";
inline constexpr const char* SearchingText = "検索実行中...";
inline constexpr const char* HashSearchCaption = "ハッシュ法検索";
inline constexpr const char* NormalSearchCaption = "通常検索";
inline constexpr const char* NoSearchKeyMessage = "キーが設定されていません！";
inline constexpr const char* SearchFinishedMessage = "終了！";
inline constexpr const char* SearchCountUnsetLabel = "検索数：　未設定";
inline constexpr const char* HashReadMeFile = "HashReadMe.txt";

// What one run command did, for reports; the window shows the same through the port.
struct SearchRunReport {
  int32_t estimateSeconds = 0;      // the estimate in whole seconds; 0 when none was made
  double estimateMilliseconds = 0;  // the same estimate before its rounding to whole seconds
  bool ran = false;                 // the searches were made
  bool registrationFailed = false;  // the index could not be built; nothing was searched
  uint64_t registrationMs = 0;      // hash runs only
  uint64_t searchMs = 0;
  uint64_t totalMs = 0;  // hash runs; the normal run reports its search time here too
  int32_t matches = 0;
};

class SearchWindow {
 public:
  // Keeps references to state, port and counter; they must outlive the window.
  SearchWindow(DemoState& state, UiPort& port, CounterSource& counter,
               SecondsSource seconds = CalendarSeconds);

  // Opening: resets the state (RandomSeed the current time; the random source is not seeded),
  // reads the counter frequency, sets the nine labels to their first texts, refreshes.
  void Open();
  // Closing, however the window closes: frees the table, resets the state.
  void Close();

  // "テーブル作成（ランダム）": record count dialog, new table, record count label.
  void CreateTable();
  // "テーブル表示": the listing of the current table ("NewRecord.txt").
  void ListTable();
  // "キー設定": search key dialog; stores the field, search count and hit percentage.
  void SetKey();
  // "乱数変更": RandomSeed = the current time in seconds. Shows nothing.
  void ChangeRandom();
  // "関数の説明": opens "HashReadMe.txt".
  void Explain();

  // The run buttons "ハッシュ法検索", "ハッシュ法検索（高速版）", "ハッシュ法検索\n（高速簡易版）"
  // and "通常検索".
  SearchRunReport RunHashSearch() { return RunHashMethod(HashMethod::Lists); }
  SearchRunReport RunFastHashSearch() { return RunHashMethod(HashMethod::PackedIndex); }
  SearchRunReport RunFastSimpleHashSearch() { return RunHashMethod(HashMethod::OneCall); }
  SearchRunReport RunNormalSearch();
  // The checks each run makes first: false, after the refusal's message, when there is no
  // table or no usable search key. A view can make them before it hands the run to a worker.
  bool HashSearchCanStart() { return CheckPreconditions(HashSearchCaption); }
  bool NormalSearchCanStart() { return CheckPreconditions(NormalSearchCaption); }

  // The estimate and question before a hash run (1 go on, 0 stop) and before the normal run,
  // which asks only above 5 seconds and samples records spread over the whole table. key
  // must hold the key field's length.
  int32_t ConfirmHashSearch(uint8_t* key);
  int32_t ConfirmNormalSearch(uint8_t* key);

  // Every label of the window with its control id, in the order of the texts below.
  std::array<LabelText, 9> labels() const;

  // The window title and the label texts (controls 1126, 1134, 1127, 1125, 1129, 1130, 1131,
  // 1112, 1132).
  static const char* title() { return SearchWindowTitle; }
  const std::string& recordCountText() const { return recordCountText_; }
  const std::string& keyStatusText() const { return keyStatusText_; }
  const std::string& searchCountText() const { return searchCountText_; }
  const std::string& hashStatusText() const { return hashStatusText_; }
  const std::string& registrationTimeText() const { return registrationTimeText_; }
  const std::string& hashSearchTimeText() const { return hashSearchTimeText_; }
  const std::string& hashMatchText() const { return hashMatchText_; }
  const std::string& normalStatusText() const { return normalStatusText_; }
  const std::string& normalMatchText() const { return normalMatchText_; }

  // The counter frequency read when the window opened.
  uint64_t counterFrequency() const { return counterFrequency_; }

 private:
  SearchRunReport RunHashMethod(HashMethod method);
  bool CheckPreconditions(const char* caption);
  int32_t AskEstimate(int32_t seconds);

  DemoState& state_;
  UiPort& port_;
  CounterSource& counter_;
  SecondsSource seconds_;
  uint64_t counterFrequency_ = 0;
  // The last estimate the Confirm functions made, for the run's report.
  int32_t lastEstimateSeconds_ = 0;
  double lastEstimateMilliseconds_ = 0;
  std::string recordCountText_;
  std::string keyStatusText_;
  std::string searchCountText_;
  std::string hashStatusText_;
  std::string registrationTimeText_;
  std::string hashSearchTimeText_;
  std::string hashMatchText_;
  std::string normalStatusText_;
  std::string normalMatchText_;
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_SEARCH_WINDOW_H
