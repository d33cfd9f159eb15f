/*
 * Judges a result copy in two ways: the sort library checks it against the current sort keys, or
 * it is compared byte for byte with another copy.
 */
#include "app/core/result_checks.h"

#include <cstring>

#include "sortlib/sortlib.h"

namespace fixrec {

std::string MismatchMessage(int32_t duplicatePercent) {
  return "レコードは一致しませんでした！\n注：キーが全て一致する時の順番は、違う場合があります！\n"
         "現在、テーブル作成の設定で一致するキーを " +
         std::to_string(duplicatePercent) +
         " ％に設定しています。\n同一キーのレコードが複数ある場合は、クイックソート高速版の昇順と\n"
         "バブルソート（昇順）しか一致しません！";
}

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
    // Without one to three keys the library is not called; the 0 differs from the 1 that means in
    // order.
    default:
      return 0;
  }
}

// The counts are compared first and a difference ends the test there, so memcmp runs only on
// blocks of equal size and the byte count of the first fits both.
bool SameRecords(const TableBlock& first, const TableBlock& second) {
  return first.recordCount() == second.recordCount() &&
         std::memcmp(first.data(), second.data(), first.byteCount()) == 0;
}

}  // namespace fixrec
