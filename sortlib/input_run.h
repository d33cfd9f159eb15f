// Tables that arrive sorted, or sorted the other way: one pass over the keys, before any
// work memory is taken, tells whether the fast quick sort's result is the table as it
// stands or the table reversed. Not installed.
#ifndef FIXREC_SORTLIB_INPUT_RUN_H
#define FIXREC_SORTLIB_INPUT_RUN_H

#include "sortlib/sort_internal.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {

enum class InputRun {
  InOrder,   // the result of the sort is the table as it stands
  Reversed,  // the result is the table in reverse record order
  Neither,
};

// Reads neighbouring keys of a checked context until the table is known to be neither.
// What counts depends on the tie order, so that the result is exactly what the tie order
// defines: with tie -1 and 0, equal neighbours are in order and end a reverse run; with
// tie 1 (equal keys reversed) they end an ordered run and belong to a reverse one.
// The threads of the group share the pass over a long table.
InputRun FindInputRun(const SortContext& context, int32_t tieOrder, WorkerThreads& threads);

// Reverses the record order of the context's table in place and rewrites its marks; the
// threads of the group share the exchanges.
void ReverseRecords(const SortContext& context, WorkerThreads& threads);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_INPUT_RUN_H
