// The fast quick sort's order for every tie order: equal keys in input order (tie -1 and
// tie 0, which leaves their order to the library) or in reverse (tie 1). A stable radix
// sort over the records' normalized keys, read eight bytes at a time from the records.
// Not installed.
#ifndef FIXREC_SORTLIB_RADIX_SORT_H
#define FIXREC_SORTLIB_RADIX_SORT_H

#include "sortlib/sort_internal.h"
#include "sortlib/sorted_indices.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {

// Fills sorted with the record indices of a context, checked but for its fields, in the
// order of the fast quick sort: by key, equal keys in input order for tieOrder -1 and 0,
// in reverse for 1. Reads the table, never writes it. SORT_OK; SORT_BAD_FIELD when some
// field is no value of its type (checked as the keys are read, or before saying
// SORT_OUT_OF_MEMORY); SORT_OUT_OF_MEMORY. Nothing is held but on SORT_OK. Needs at most 24
// bytes of work memory per record. The work is shared among the threads of the group, and the order
// is the same for any number.
int32_t RadixSortIndices(const SortContext& context, int32_t tieOrder, WorkerThreads& threads,
                         SortedIndices& sorted);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_RADIX_SORT_H
