/*
 * Turns the sort keys held in the demo state into one call of the sort library, whose entries take
 * every key as separate position, length, type and direction arguments. CallSortEntry chooses a
 * helper by the number of keys, and the helper chooses the library entry by algorithm. The demo
 * state is only read, nothing is kept between calls, and the library's status goes back to the
 * caller unchanged.
 */
#include "app/core/sort_entries.h"

#include "sortlib/sortlib.h"

namespace fixrec {
namespace {

// The record length passed on is fixed at TableRecordSize, so t must point to n whole table
// records. m is handed through untouched and may be null, as in the window's sample sort.
int32_t CallOneKey(SortAlgorithm algorithm, const DemoState& s, void* t, int32_t n, int32_t* m) {
  const SortKey& a = s.Keys[0];
  constexpr int32_t len = TableRecordSize;
  switch (algorithm) {
    case SortAlgorithm::Quick:
      return QuickSort1(t, len, n, a.position, a.length, a.type, a.direction, m, s.PickupCutoff);
    case SortAlgorithm::FastQuick:
      // The fast entry takes TieOrder between the mark list and the cutoff, one argument more than
      // the plain quick sort.
      return QuickSortFast1(t, len, n, a.position, a.length, a.type, a.direction, m, s.TieOrder,
                            s.PickupCutoff);
    // Pickup and bubble receive neither cutoff nor tie order, so changing those settings has no
    // effect on these calls.
    case SortAlgorithm::Pickup:
      return PicUpSort1(t, len, n, a.position, a.length, a.type, a.direction, m);
    case SortAlgorithm::Bubble:
      return BubleSort1(t, len, n, a.position, a.length, a.type, a.direction, m);
  }
  return SORT_OK;
}

// Keys[0] is passed before Keys[1]; the slot order is what tells the library which key comes
// first.
int32_t CallTwoKeys(SortAlgorithm algorithm, const DemoState& s, void* t, int32_t n, int32_t* m) {
  const SortKey& a = s.Keys[0];
  const SortKey& b = s.Keys[1];
  constexpr int32_t len = TableRecordSize;
  switch (algorithm) {
    case SortAlgorithm::Quick:
      return QuickSort2(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, m, s.PickupCutoff);
    case SortAlgorithm::FastQuick:
      return QuickSortFast2(t, len, n, a.position, a.length, a.type, a.direction, b.position,
                            b.length, b.type, b.direction, m, s.TieOrder, s.PickupCutoff);
    case SortAlgorithm::Pickup:
      return PicUpSort2(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, m);
    case SortAlgorithm::Bubble:
      return BubleSort2(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, m);
  }
  return SORT_OK;
}

int32_t CallThreeKeys(SortAlgorithm algorithm, const DemoState& s, void* t, int32_t n, int32_t* m) {
  const SortKey& a = s.Keys[0];
  const SortKey& b = s.Keys[1];
  const SortKey& c = s.Keys[2];
  constexpr int32_t len = TableRecordSize;
  switch (algorithm) {
    case SortAlgorithm::Quick:
      return QuickSort3(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, c.position, c.length, c.type, c.direction, m,
                        s.PickupCutoff);
    case SortAlgorithm::FastQuick:
      return QuickSortFast3(t, len, n, a.position, a.length, a.type, a.direction, b.position,
                            b.length, b.type, b.direction, c.position, c.length, c.type,
                            c.direction, m, s.TieOrder, s.PickupCutoff);
    case SortAlgorithm::Pickup:
      return PicUpSort3(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, c.position, c.length, c.type, c.direction, m);
    case SortAlgorithm::Bubble:
      return BubleSort3(t, len, n, a.position, a.length, a.type, a.direction, b.position, b.length,
                        b.type, b.direction, c.position, c.length, c.type, c.direction, m);
  }
  return SORT_OK;
}

}  // namespace

int32_t CallSortEntry(SortAlgorithm algorithm, const DemoState& state, TableRecord* table,
                      int32_t recordCount, int32_t* marks) {
  // KeyCount alone decides how many slots are read. ApplySortKeyCode sets it to 1 even when no key
  // is chosen, so a caller must first check that Keys[0].position is not -1, as SortRunCanStart
  // does.
  switch (state.KeyCount) {
    case 1:
      return CallOneKey(algorithm, state, table, recordCount, marks);
    case 2:
      return CallTwoKeys(algorithm, state, table, recordCount, marks);
    case 3:
      return CallThreeKeys(algorithm, state, table, recordCount, marks);
    default:
      return SORT_OK;
  }
}

}  // namespace fixrec
