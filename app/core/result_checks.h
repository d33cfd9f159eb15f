// The order check and the byte comparison of the sort window's result copies, and the texts
// they are reported with.
#ifndef FIXREC_APP_CORE_RESULT_CHECKS_H
#define FIXREC_APP_CORE_RESULT_CHECKS_H

#include <cstdint>
#include <string>

#include "table/demo_state.h"
#include "table/table_block.h"

namespace fixrec {

inline constexpr const char* CheckCaption = "実行結果確認";
inline constexpr const char* CompareCaption = "実行結果比較";
inline constexpr const char* InOrderMessage =
    "ソート結果のチェックで、順番が正しいと判定しました！";
inline constexpr const char* NotInOrderMessage =
    "ソート結果のチェックで、順番が正しくないと判定しました！";
inline constexpr const char* EqualMessage = "レコードは一致しました！";

// "レコードは一致しませんでした！..." with the duplicate percentage of the table settings.
std::string MismatchMessage(int32_t duplicatePercent);

// The library's order check of block under the first state.KeyCount keys of state (SortCheck1,
// SortCheck2 or SortCheck3): 1 in order, else the library's result; 0 for any other KeyCount.
int32_t CheckOrder(const DemoState& state, const TableBlock& block);

// Two copies are equal when they hold as many records and every byte matches. Copies made
// from tables of different sizes are never read past the shorter one: they simply differ.
bool SameRecords(const TableBlock& first, const TableBlock& second);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_RESULT_CHECKS_H
