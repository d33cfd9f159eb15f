// Moving every record of a table once into the place a sorted order gives it, with the
// marks following, on one thread or several. Not installed.
#ifndef FIXREC_SORTLIB_APPLY_PERMUTATION_H
#define FIXREC_SORTLIB_APPLY_PERMUTATION_H

#include <cstddef>
#include <cstdint>

#include "sortlib/worker_threads.h"

namespace fixrec::sort {

// Moves record indices[p] to position p for every p (indices a permutation of
// 0 .. recordCount-1, overwritten on the way) and rewrites each of the markCount marks
// to its record's new position. The threads of the group share the moves; the table that
// results does not depend on their number. Needs on one thread up to 64 KiB of buffers (one
// record at the least), on several one record per thread and per cut (a cut every 64th
// position or more: at most a byte per record); with too little memory for several threads
// it moves on one, and returns SORT_OUT_OF_MEMORY, with nothing moved, only when one
// thread's buffers cannot be had.
int32_t ApplyPermutation(uint32_t* indices, uint8_t* table, size_t recordLength, size_t recordCount,
                         int32_t* marks, int32_t markCount, WorkerThreads& threads);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_APPLY_PERMUTATION_H
