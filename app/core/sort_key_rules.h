// The sort key dialog's rules and the packed SortKeyCode, without any dialog toolkit.
//
// A SortKeyCode holds the whole choice in nibbles: bits 0-3 the FieldNumber of key 1, 4-7 its
// direction (0 ascending, 1 descending), 8-11 and 12-15 key 2, 16-19 and 20-23 key 3, and bits
// 24-31 the TieChoice (0 input order, 1 reverse input order, 2 speed first). 0 is "no key,
// all ascending, input order"; DialogCancelled (-1) is never a valid code.
#ifndef FIXREC_APP_CORE_SORT_KEY_RULES_H
#define FIXREC_APP_CORE_SORT_KEY_RULES_H

#include <array>
#include <cstdint>
#include <optional>

#include "app/core/dialog_message.h"
#include "table/demo_state.h"

namespace fixrec {

inline constexpr const char* SortKeyDialogTitle = "ソートキー選択";
inline constexpr const char* SortKeyCaption = "ソートキー設定";
inline constexpr const char* FirstKeyMissingMessage =
    "第１キーを設定しないと、第２第３キーは設定できません！";
inline constexpr const char* SecondKeyMissingMessage =
    "第２キーを設定しないと、第３キーは設定できません！";
inline constexpr const char* SameKeyMessage = "同じキーは指定できません！";

// Buttons of the tie-order group, by TieChoice.
inline constexpr std::array<const char*, 3> TieChoiceTexts{
    "昇順（元のレコードの上から順番）", "降順（元のレコードの下から順番）", "速度優先（順番不定）"};

// The labels of the key window: no first sort key / a first sort key is set. The search
// window shows the same two texts.
inline constexpr const char* KeyUnsetLabel = "検索キー：　未設定";
inline constexpr const char* KeySetLabel = "検索キー：　設定済";

// The seven members of the dialog; each is the position of the selected button in its group.
struct SortKeyFields {
  std::array<int32_t, 3> keyField{};      // FieldNumber 0 (none) .. 10 of key 1, 2, 3
  std::array<int32_t, 3> keyDirection{};  // 0 ascending, 1 descending
  int32_t tieChoice = 0;                  // 0, 1, 2
};

// The dialog as it opens from a stored code: each member is its nibble (tieChoice bits 24-27).
SortKeyFields UnpackSortKeyCode(int32_t code);

// The code of the seven members: keyField1 + keyDirection1 * 2^4 + ... + tieChoice * 2^24.
int32_t PackSortKeyCode(const SortKeyFields& fields);

// One press of OK: the checks in order (key 1 missing while 2 or 3 is set; key 2 missing
// while 3 is set; the same field twice, pairs 1-2, 2-3, 1-3). The first failing check gives
// its message (caption "ソートキー設定") and the dialog stays open with the user's choice;
// otherwise the dialog closes with the packed code.
struct SortKeyOk {
  std::optional<int32_t> code;  // set when the dialog closes
  DialogMessage message;        // the refusal, when code is empty
};
SortKeyOk PressSortKeyOk(const SortKeyFields& fields);

// Stores code into the state: KeySelection, KeyMarks (all 0, then the key number of each used
// field), Keys (field from the catalogue, direction 1 for a non-zero direction nibble),
// TieOrder (TieChoice 0 -> -1, 1 -> 1, 2 -> 0, any other value leaves it), KeyCount (3, 2 or
// 1 by the last used slot) and TableState Pending, so that the next table listing is written
// again with the new key marks. The result copies are not touched.
void ApplySortKeyCode(DemoState& state, int32_t code);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_SORT_KEY_RULES_H
