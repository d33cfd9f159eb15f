// Threads for one call: started and joined inside it, never kept. A call that asks for
// several threads divides its work into as many parts; the caller's thread runs part 0,
// and a thread that cannot be started leaves its part to the caller as well, so the work
// is done in full whatever the system grants. Not installed.
#ifndef FIXREC_SORTLIB_WORKER_THREADS_H
#define FIXREC_SORTLIB_WORKER_THREADS_H

#include <cstddef>
#include <cstdint>

#include "sortlib/sortlib.h"

namespace fixrec::sort {

// The most threads one call starts, and what a thread count of 0 asks for: the
// processors online, within 1 .. MostThreads.
constexpr size_t MostThreads = SORT_MAX_THREAD_COUNT;
size_t MachineThreads();

// Below this many records per thread (records ordered, moved or exchanged) a thread costs
// more to start and join than it saves.
constexpr size_t LeastRecordsPerThread = size_t{1} << 15;

// Runs run(state, part) for every part in 0 .. parts-1 and returns when all have
// returned. Parts run at once on threads of their own where the system allows, else one
// after the other on the caller's thread; work must not wait for a part that has not
// started unless that part cannot need it.
void RunParts(size_t parts, void (*run)(void* state, size_t part), void* state);

// The same for a callable: work(part).
template <class Work>
void RunParts(size_t parts, Work& work) {
  RunParts(
      parts, [](void* state, size_t part) { (*static_cast<Work*>(state))(part); }, &work);
}

// The part of [0, count) that part `part` of `parts` takes: [first, first + size).
inline size_t PartStart(size_t count, size_t parts, size_t part) { return count * part / parts; }

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_WORKER_THREADS_H
