// The OK rules of the compare choice, search key and quick sort option dialogs, without any
// dialog toolkit: what OK accepts, which messages it shows in which order, which values it puts
// back, and the result the dialog closes with. (The sort key dialog's rules are in
// sort_key_rules.h, the record count dialog's in record_count_rules.h.)
#ifndef FIXREC_APP_CORE_DIALOG_RULES_H
#define FIXREC_APP_CORE_DIALOG_RULES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/record_count_rules.h"
#include "app/core/ui_port.h"

namespace fixrec {

// ---- Compare choice dialog ("比較選択") --------------------------------------------------
// CompareChoice: firstChoice + secondChoice * 256, both result numbers (0 quick, 1 pickup,
// 2 bubble) and different; DialogCancelled (-1) for a cancel. Both groups open on 0.

using CompareChoice = int32_t;

struct CompareChoicePair {
  int32_t first = 0;   // the result number chosen in group 1 ("比較１")
  int32_t second = 0;  // and in group 2 ("比較２")
};

constexpr CompareChoice PackCompareChoice(int32_t first, int32_t second) {
  return first + second * 256;
}
// The two result numbers of a packed choice (a choice the dialog made: 0 .. 2 each).
constexpr CompareChoicePair UnpackCompareChoice(CompareChoice choice) {
  return {choice & 0xFF, choice >> 8};
}

inline constexpr const char* CompareChoiceTitle = "比較選択";
inline constexpr const char* SameResultMessage = "比較の１番目と２番目は違うものを指定して下さい！";

// Radio texts of both groups, by result number.
inline constexpr const char* ResultChoiceTexts[3] = {"クイックソート結果", "ピックアップソート結果",
                                                     "バブルソート結果"};

struct CompareChoiceOk {
  std::optional<CompareChoice> choice;  // set when the dialog closes
  DialogMessage message;                // caption "比較選択", when choice is empty
};
// One press of OK: equal choices are refused and the dialog stays open.
CompareChoiceOk PressCompareChoiceOk(int32_t firstChoice, int32_t secondChoice);

// ---- Search key dialog ("検索キー選択") -----------------------------------------------------

inline constexpr const char* SearchKeyDialogTitle = "検索キー選択";
// The search count box takes a signed number of 1 .. MaxRecordCount, with the record count
// dialog's message; the hit percentage box is the record count dialog's PercentBox.
inline constexpr NumberBoxRule SearchCountBox{false, 1, MaxRecordCount, RecordCountRangeMessage};

// What the dialog holds: the selected radio index (-1 when none), the two held numbers and the
// texts of their edit boxes (search count 1123, hit percentage 1124).
struct SearchKeyFields {
  int32_t selection = 0;
  int32_t searchCount = 0;
  int32_t hitPercent = 0;
  std::string countText;
  std::string percentText;
};

// The dialog as it opens: the held values and both boxes from settings.
SearchKeyFields OpenSearchKeyFields(const SearchKeySettings& settings);

struct SearchKeyOk {
  std::optional<int32_t> result;        // the radio index, set when the dialog closes
  std::vector<DialogMessage> messages;  // every box shown, in order (empty captions)
};
// One press of OK: PressTwoBoxOk with the search count box, then the hit percentage box; the
// dialog closes with the radio index. fields is updated to what the dialog holds afterwards.
SearchKeyOk PressSearchKeyOk(SearchKeyFields& fields);

// ---- Quick sort option dialog ("クイックソートのオプション")
// -------------------------------------

inline constexpr const char* QuickSortOptionTitle = "クイックソートのオプション";
inline constexpr const char* CutoffTooSmallMessage = "８以下は指定できません！";

struct QuickSortOptionOk {
  uint32_t value = 0;                   // the number the dialog closes with
  std::optional<DialogMessage> prompt;  // the parse prompt, shown before it closes
};
// One press of OK: the box holds an unsigned decimal number and the dialog closes with it; a
// box that does not shows "正の整数を入力してください。" and the dialog closes with the cutoff
// it opened with.
QuickSortOptionOk PressQuickSortOptionOk(const std::string& boxText, int32_t openingCutoff);

// The option command's decision on the number: above 8, read as a signed 32-bit integer, it is
// the new cutoff; otherwise (2147483648 and more read as negative) the refusal
// "８以下は指定できません！" with an empty caption.
std::optional<int32_t> AcceptedPickupCutoff(uint32_t value);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_DIALOG_RULES_H
