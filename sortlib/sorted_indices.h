// The fast quick sort's order of a table as record indices, for the entries that move
// the records (QuickSortFastKeys) and those that only report the order (SortOrderKeys).
#ifndef FIXREC_SORTLIB_SORTED_INDICES_H
#define FIXREC_SORTLIB_SORTED_INDICES_H

#include "sortlib/sort_internal.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {

// indices[p] is the index of the record that belongs at position p; the work area
// that holds them is owned here and released with this object.
struct SortedIndices {
  WorkArea area;
  uint32_t* indices = nullptr;
};

// Sorts the record indices of a context, checked but for its fields, by the fast quick
// sort with the given tie order and pickup cutoff, on the threads of the group (the same
// indices for any number); reads the table, never writes it. 0 with sorted filled,
// SORT_BAD_FIELD when some field is no value of its type, or SORT_OUT_OF_MEMORY; nothing
// is held but on 0.
int32_t SortRecordIndices(const SortContext& context, int32_t tieOrder, size_t cutoff,
                          WorkerThreads& threads, SortedIndices& sorted);

// Packs indexOf(entries[p]) for p in [0, count) as 32-bit indices to the front of the
// entries' own memory and returns them: index p lands at byte 4p, never beyond entry p
// (entries are at least 4 bytes), which has been read by then.
template <typename Entry, typename IndexOf>
uint32_t* PackIndicesInPlace(Entry* entries, size_t count, IndexOf indexOf) {
  static_assert(sizeof(Entry) >= 4);
  auto* bytes = reinterpret_cast<uint8_t*>(entries);
  for (size_t p = 0; p < count; ++p)
    Store32(bytes + 4 * p, static_cast<uint32_t>(indexOf(entries[p])));
  return reinterpret_cast<uint32_t*>(entries);
}

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_SORTED_INDICES_H
