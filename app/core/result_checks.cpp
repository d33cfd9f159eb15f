// The order check and the comparison of the sort window's result copies.
#include <cstring>

#include "app/core/dialog_rules.h"
#include "app/core/result_slots.h"
#include "app/core/sort_window.h"
#include "sortlib/sortlib.h"

namespace fixrec {
namespace {

constexpr const char* CheckCaption = "実行結果確認";
constexpr const char* CompareCaption = "実行結果比較";
constexpr const char* InOrderMessage = "ソート結果のチェックで、順番が正しいと判定しました！";
constexpr const char* NotInOrderMessage =
    "ソート結果のチェックで、順番が正しくないと判定しました！";
constexpr const char* EqualMessage = "レコードは一致しました！";

std::string MismatchMessage(int32_t duplicatePercent) {
  return "レコードは一致しませんでした！\n注：キーが全て一致する時の順番は、違う場合があります！\n"
         "現在、テーブル作成の設定で一致するキーを " +
         std::to_string(duplicatePercent) +
         " ％に設定しています。\n同一キーのレコードが複数ある場合は、クイックソート高速版の昇順と\n"
         "バブルソート（昇順）しか一致しません！";
}

// The library's order check of block under the first KeyCount keys; 0 for any other KeyCount.
int32_t CheckOrder(const DemoState& s, const TableBlock& block) {
  const void* t = block.data();
  const int32_t n = block.recordCount();
  constexpr int32_t len = TableRecordSize;
  const SortKey& a = s.Keys[0];
  const SortKey& b = s.Keys[1];
  const SortKey& c = s.Keys[2];
  switch (s.KeyCount) {
    case 1:
      return SortCheck1(t, len, n, a.position, a.length, a.type, a.direction);
    case 2:
      return SortCheck2(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction);
    case 3:
      return SortCheck3(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, c.position, c.length, c.type, c.direction);
    default:
      return 0;
  }
}

// Two copies are equal when they hold as many records and every byte matches. Copies made
// from tables of different sizes are never read past the shorter one: they simply differ.
bool SameRecords(const TableBlock& first, const TableBlock& second) {
  return first.recordCount() == second.recordCount() &&
         std::memcmp(first.data(), second.data(), first.byteCount()) == 0;
}

}  // namespace

CheckOutcome SortWindow::CheckResult(ResultSlot slot) {
  const ResultSlotInfo& info = ResultSlotOf(slot);
  if (!ResultAvailable(state_, slot)) {
    ShowMessage(info.notRunMessage, CheckCaption);
    return CheckOutcome::NotAvailable;
  }
  // The copy is checked over the records it holds, under the keys chosen now.
  if (CheckOrder(state_, state_.*info.block) == 1) {
    ShowMessage(InOrderMessage, CheckCaption);
    return CheckOutcome::InOrder;
  }
  ShowMessage(NotInOrderMessage, CheckCaption);
  return CheckOutcome::NotInOrder;
}

CompareOutcome SortWindow::CompareResults() {
  const int32_t choice = port_.RunCompareChoiceDialog();
  if (choice == DialogCancelled) return CompareOutcome::Cancelled;
  const auto [a, b] = UnpackCompareChoice(choice);
  // A code the dialog cannot produce is treated as a cancel rather than read out of range.
  if (choice < 0 || a > 2 || b > 2 || a == b) return CompareOutcome::Cancelled;

  for (int32_t result = 0; result < 3; ++result) {
    const auto slot = static_cast<ResultSlot>(result);
    if ((a == result || b == result) && !ResultAvailable(state_, slot)) {
      ShowMessage(ResultSlotOf(slot).notRunMessage, CompareCaption);
      return CompareOutcome::NotAvailable;
    }
  }
  const TableBlock& first = state_.*ResultSlotOf(static_cast<ResultSlot>(a)).block;
  const TableBlock& second = state_.*ResultSlotOf(static_cast<ResultSlot>(b)).block;
  if (SameRecords(first, second)) {
    ShowMessage(EqualMessage, CompareCaption);
    return CompareOutcome::Equal;
  }
  port_.ShowMessage({MismatchMessage(state_.DuplicatePercent), CompareCaption});
  return CompareOutcome::Different;
}

}  // namespace fixrec
