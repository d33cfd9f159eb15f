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

inline constexpr const char* CompareChoiceTitle = "比較選択";
inline constexpr const char* SameResultMessage = "比較の１番目と２番目は違うものを指定して下さい！";

// Radio texts of both groups, by result number.
inline constexpr const char* ResultChoiceTexts[3] = {"クイックソート結果", "ピックアップソート結果",
                                                     "バブルソート結果"};

struct CompareChoiceOk {
  std::optional<int32_t> choice;  // set when the dialog closes
  DialogMessage message;          // caption "比較選択", when choice is empty
};
// One press of OK: equal choices are refused and the dialog stays open.
CompareChoiceOk PressCompareChoiceOk(int32_t firstChoice, int32_t secondChoice);

// ---- Search key dialog ("検索キー選択") -----------------------------------------------------

inline constexpr const char* SearchKeyDialogTitle = "検索キー選択";
inline constexpr const char* SearchCountRangeMessage =
    "200000 以上又は 0 以下のレコード数は指定できません！";
inline constexpr const char* HitPercentRangeMessage =
    "一致するキーが何％は、０～１００の値を指定して下さい！";
inline constexpr int32_t MaxSearchCount = 199999;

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
// One press of OK. Reads the count box, then the percentage box, each an optionally signed
// decimal integer with blanks around it; a box that is not one shows "整数を入力してください。"
// and reading stops there, that value and the next keeping their held values; the dialog then
// stays open. The range checks run in any case: with no refused box, both held values in range
// (count 1 .. 199999, percentage 0 .. 100) close the dialog with the radio index; otherwise an
// out-of-range count shows its message and gets its value
// from before the press back, then an out-of-range percentage likewise, and both boxes show
// the held values again. fields is updated to what the dialog holds afterwards.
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
