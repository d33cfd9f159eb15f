// The one way the file sort spreads work over threads: a fixed number of numbered tasks,
// taken in turn by the calling thread and a few helpers of the sort library's thread group.
#ifndef FIXREC_FILESORT_RUN_ON_THREADS_H
#define FIXREC_FILESORT_RUN_ON_THREADS_H

#include <cstddef>
#include <functional>

namespace fixrec::filesort {

// Runs work(i) for every i in [0, tasks) on the calling thread and up to threads - 1
// helpers (never more threads than tasks, nor than SORT_MAX_THREAD_COUNT), each taking the
// lowest task not yet taken.
// When the system refuses a thread (too many, no memory for its stack), the tasks go to the
// threads that exist, the calling thread at least, so the work is done all the same. Once
// every task has ended, rethrows the exception of the lowest-numbered task that failed;
// the other tasks still ran.
void RunOnThreads(size_t tasks, unsigned threads, const std::function<void(size_t)>& work);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RUN_ON_THREADS_H
