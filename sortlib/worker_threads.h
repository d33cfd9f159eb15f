// The threads of one sort call: one group per call, started when a phase first needs it and
// ended when the call returns, never kept. A phase divides its work into parts, taken by the
// group's threads as they free up; a thread that cannot be started leaves its parts to the
// others, the caller's thread at least, so the work is done in full whatever the system
// grants. Not installed.
#ifndef FIXREC_SORTLIB_WORKER_THREADS_H
#define FIXREC_SORTLIB_WORKER_THREADS_H

#include <cstddef>
#include <cstdint>

#include "common/thread_group.h"
#include "sortlib/sort_internal.h"
#include "sortlib/sortlib.h"

namespace fixrec::sort {

// The group of one call: at most SORT_MAX_THREAD_COUNT threads.
using WorkerThreads = ThreadGroup<SORT_MAX_THREAD_COUNT>;

// The stack of each helper of a sort call: the deepest the library's parts go (the radix
// sort's nesting, a few KiB a level, below 32 levels) with room to spare, and small enough
// that the C library keeps the stacks of a call's helpers for the next call instead of
// mapping (and the system backing) fresh ones for every call, as it does for stacks of the
// default size beyond the first few.
constexpr size_t HelperStackBytes = size_t{1} << 20;

// What a thread count of 0 asks for: the processors online, within 1 ..
// SORT_MAX_THREAD_COUNT.
size_t MachineThreads();

// Below this many records per thread (records ordered, moved or exchanged) a thread costs
// more to start and join than it saves.
constexpr size_t LeastRecordsPerThread = size_t{1} << 15;

// A phase whose work is the same for every record cuts it into this many parts per thread,
// taken as threads free up: a thread slowed by other work on its core then holds up the
// phase by one small part, not by a whole share.
constexpr size_t PartsPerThread = 4;

// A work area as ObtainWorkArea(bytes) gives it, its pages backed by the threads of the group,
// each a share, instead of by the calling thread alone. Where the system backs a fresh page
// slowly (a virtual machine whose host takes back the memory a process frees, so that every
// page of a new area costs the host a fault), the shares overlap those waits. Null when
// refused.
WorkArea ObtainWorkArea(size_t bytes, WorkerThreads& threads);

// `count` work areas of `bytes` each into areas[0, count), their pages backed together in
// one phase of the group. False, with every area null, when one is refused.
bool ObtainWorkAreas(size_t bytes, WorkerThreads& threads, WorkArea* areas, size_t count);

// The part of [0, count) that part `part` of `parts` takes: [first, first + size).
inline size_t PartStart(size_t count, size_t parts, size_t part) { return count * part / parts; }

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_WORKER_THREADS_H
