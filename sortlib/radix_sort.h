// The fast quick sort's order wherever it is fully defined: for tie orders -1 and 1 (equal
// keys in input order, or in reverse), and for tie order 0 when no keys are equal. A
// stable radix sort over the records' normalized keys, read eight bytes at a time from
// the records. Not installed.
#ifndef FIXREC_SORTLIB_RADIX_SORT_H
#define FIXREC_SORTLIB_RADIX_SORT_H

#include "sortlib/sort_internal.h"
#include "sortlib/sorted_indices.h"

namespace fixrec::sort {

// Fills sorted with the record indices of a checked context in the order of the fast quick
// sort with tieOrder -1 or 1. With tieOrder 0 it does so only when no two records have
// equal keys (every correct sort then gives that order); when some do, it returns 0 with
// nothing held (sorted.indices null). Reads the table, never writes it. 0, or -14 with
// nothing held. Needs at most 24 bytes of work memory per record.
int32_t RadixSortIndices(const SortContext& context, int32_t tieOrder, SortedIndices& sorted);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_RADIX_SORT_H
