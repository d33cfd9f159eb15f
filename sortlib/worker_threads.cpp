// Starting and joining the threads of one call.
#include "sortlib/worker_threads.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "sortlib/sortlib.h"

namespace fixrec::sort {
namespace {

struct PartJob {
  void (*run)(void*, size_t);
  void* state;
  size_t part;
};

void* RunPartJob(void* argument) {
  const auto* job = static_cast<PartJob*>(argument);
  job->run(job->state, job->part);
  return nullptr;
}

}  // namespace

size_t MachineThreads() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return std::clamp<size_t>(online > 0 ? static_cast<size_t>(online) : 1, 1, MostThreads);
}

void RunParts(size_t parts, void (*run)(void* state, size_t part), void* state) {
  parts = std::clamp<size_t>(parts, 1, MostThreads);
  // Kept on the stack: the library obtains nothing for its threads through the
  // allocation seam, so a refused work area never costs a thread.
  PartJob jobs[MostThreads];
  pthread_t threads[MostThreads];
  bool started[MostThreads] = {};
  for (size_t part = 1; part < parts; ++part) {
    jobs[part] = {run, state, part};
    // A refusal (EAGAIN and the like) leaves the part to the caller.
    started[part] = pthread_create(&threads[part], nullptr, RunPartJob, &jobs[part]) == 0;
  }
  run(state, 0);
  for (size_t part = 1; part < parts; ++part) {
    if (!started[part]) run(state, part);
  }
  for (size_t part = 1; part < parts; ++part) {
    if (started[part]) pthread_join(threads[part], nullptr);
  }
}

}  // namespace fixrec::sort
