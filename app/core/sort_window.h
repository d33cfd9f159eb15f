// The sort demo window without a toolkit: its five label texts and every command.
//
// A view binds the labels to these texts and its buttons to the commands; the commands talk to
// the user only through the UiPort, read and write only the DemoState passed in, and time
// through the CounterSource, so tests and the terminal mode drive the same code as the GUI.
// Library messages (ShowSortError) reach the user through the sort library's message handler,
// which the application points at the port (LibraryMessageForwarding).
#ifndef FIXREC_APP_CORE_SORT_WINDOW_H
#define FIXREC_APP_CORE_SORT_WINDOW_H

#include <array>
#include <cstdint>
#include <string>

#include "app/core/stopwatch.h"
#include "app/core/ui_port.h"
#include "table/demo_state.h"

namespace fixrec {

inline constexpr const char* SortWindowTitle =
    "高速ソートアルゴリズムライブラリ評価版（高速版As)(TORVEKA01)";
inline constexpr const char* SortingText = "ソート実行中...";
inline constexpr const char* NoSortKeyMessage = "ソートキーが設定されていません！";
inline constexpr const char* MarkErrorMessage = "内部エラー：マーク";
inline constexpr const char* SortFinishedMessage = "終了！！";
inline constexpr const char* SortOutOfMemoryMessage =
    "メモリが不足しているため、ソートを実行できませんでした！";
inline constexpr const char* QuickSortReadMeFile = "QuickSortReadMe.txt";
inline constexpr const char* PickupBubbleSortReadMeFile = "PicUpBubleSortReadMe.txt";

// The four run buttons.
enum class SortRunKind { Quick, FastQuick, Pickup, Bubble };

// The three result copies, by result number.
enum class ResultSlot : int32_t { Quick = 0, Pickup = 1, Bubble = 2 };

// What one run command did, for reports; the window shows the same through the port.
struct SortRunReport {
  int32_t estimateSeconds = 0;      // the estimate asked about; 0 when none was made
  double estimateMilliseconds = 0;  // the same estimate before its rounding to whole seconds
  bool ran = false;                 // the library was called on a result copy
  int32_t status = 0;               // the library's SortStatus
  uint64_t milliseconds = 0;        // the time shown
  bool markOk = false;              // the marked record was followed correctly
};

enum class CheckOutcome { NotAvailable, InOrder, NotInOrder };
enum class CompareOutcome { Cancelled, NotAvailable, Equal, Different };

class SortWindow {
 public:
  // Keeps references to state, port and counter; they must outlive the window.
  SortWindow(DemoState& state, UiPort& port, CounterSource& counter,
             SecondsSource seconds = CalendarSeconds);

  // Opening: seeds the random source with the time, resets the state (RandomSeed the same
  // time), reads the counter frequency, sets the five texts to their first values, refreshes.
  void Open();
  // Closing, however the window closes: frees the table and the result copies, resets.
  void Close();

  // "テーブル作成（ランダム）": record count dialog, new table, record count text.
  void CreateTable();
  // "テーブル表示": the listing of the current table ("NewRecord.txt").
  void ListTable();
  // "キー設定": sort key dialog; a new code is applied and the key text refreshed.
  void SetKeys();

  // The four run buttons: checks, estimate question, a timed run on a fresh copy of the
  // table, mark test, "終了！！". See the row table in sort_window.cpp.
  SortRunReport TimedSortRun(SortRunKind kind);
  // The checks a run makes first: false, after the refusal's message, when there is no table
  // or no first key. A view can make them before it hands the run to a worker.
  bool SortRunCanStart(SortRunKind kind);
  // Times a sample of the table, scales it to the whole table and asks whether to run.
  // False when the table is empty, the sample's memory is missing or the user cancels.
  bool EstimateSortTime(SortRunKind kind);

  // "テーブル表示" of a result column: writes its listing file when the result changed since
  // its last listing, then shows it.
  void ListResult(ResultSlot slot);
  // "ソート順チェック": the library's order check of the result under the current keys.
  CheckOutcome CheckResult(ResultSlot slot);
  // "実行結果比較": compare choice dialog, then the two results byte for byte.
  CompareOutcome CompareResults();

  // "関数の説明" of the quick sort column / of the pickup and bubble sort columns.
  void ExplainQuickSort();
  void ExplainPickupBubbleSort();
  // "オプション": the quick sort option dialog; a cutoff above 8 is stored.
  void SetQuickSortOption();

  // Every label of the window with its control id, in the order of the texts below.
  std::array<LabelText, 5> labels() const;

  // Label texts (controls 1111, 1112, 1113, 1126, 1134).
  const std::string& quickTimeText() const { return quickTimeText_; }
  const std::string& pickupTimeText() const { return pickupTimeText_; }
  const std::string& bubbleTimeText() const { return bubbleTimeText_; }
  const std::string& recordCountText() const { return recordCountText_; }
  const std::string& keyStatusText() const { return keyStatusText_; }

  // The counter frequency read when the window opened.
  uint64_t counterFrequency() const { return counterFrequency_; }

 private:
  struct RunRow;
  static const RunRow& Row(SortRunKind kind);
  std::string& TimeText(ResultSlot slot);
  void ShowMessage(const char* text, const char* caption);

  DemoState& state_;
  UiPort& port_;
  CounterSource& counter_;
  SecondsSource seconds_;
  uint64_t counterFrequency_ = 0;
  int32_t lastEstimateSeconds_ = 0;
  double lastEstimateMilliseconds_ = 0;
  std::string quickTimeText_;
  std::string pickupTimeText_;
  std::string bubbleTimeText_;
  std::string recordCountText_;
  std::string keyStatusText_;
};

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_SORT_WINDOW_H
