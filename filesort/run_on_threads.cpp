#include "filesort/run_on_threads.h"

#include <exception>
#include <vector>

#include "sortlib/worker_threads.h"

namespace fixrec::filesort {

void RunOnThreads(size_t tasks, unsigned threads, const std::function<void(size_t)>& work) {
  std::vector<std::exception_ptr> failures(tasks);
  auto task = [&](size_t t) {
    try {
      work(t);
    } catch (...) {
      failures[t] = std::current_exception();
    }
  };
  // The library's group of one call: the same start, refusal and limit as the sort's own.
  sort::WorkerThreads group(threads);
  group.Run(tasks, task);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace fixrec::filesort
