// Calls the sort library's one-, two- or three-key entry of an algorithm with the keys of the
// demo state.
#ifndef FIXREC_APP_CORE_SORT_ENTRIES_H
#define FIXREC_APP_CORE_SORT_ENTRIES_H

#include <cstdint>

#include "table/demo_state.h"

namespace fixrec {

enum class SortAlgorithm { Quick, FastQuick, Pickup, Bubble };

// Sorts recordCount records of 196 bytes at table with the entry for state.KeyCount keys
// (Keys[0 .. KeyCount-1]), the mark list marks (one index, or null), and for the quick sorts
// state.PickupCutoff (the fast one also state.TieOrder). Returns the library's SortStatus;
// SORT_OK without any call when KeyCount is not 1, 2 or 3.
int32_t CallSortEntry(SortAlgorithm algorithm, const DemoState& state, TableRecord* table,
                      int32_t recordCount, int32_t* marks);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_SORT_ENTRIES_H
