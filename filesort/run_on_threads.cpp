/*
 * Threads draw task numbers from one shared atomic counter, and each task's exception waits in a
 * slot of its own until every thread is joined.
 */
#include "filesort/run_on_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace fixrec::filesort {

void RunOnThreads(size_t tasks, unsigned threads, const std::function<void(size_t)>& work) {
  std::vector<std::exception_ptr> failures(tasks);
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t task; (task = next.fetch_add(1)) < tasks;) {
      try {
        work(task);
      } catch (...) {
        failures[task] = std::current_exception();
      }
    }
  };
  // The calling thread is the one taken off: 8 threads for 3 tasks give 2 helpers. Both inner
  // maxima keep the count at 1 or more, so the subtraction cannot wrap at zero.
  const size_t helpers = std::min<size_t>(std::max(threads, 1u), std::max<size_t>(tasks, 1)) - 1;
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // the threads made so far share the tasks
    }
  }
  worker();
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace fixrec::filesort
