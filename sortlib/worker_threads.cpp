// The processors a thread count of 0 stands for.
#include "sortlib/worker_threads.h"

#include <unistd.h>

#include <algorithm>

namespace fixrec::sort {

size_t MachineThreads() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return std::clamp<size_t>(online > 0 ? static_cast<size_t>(online) : 1, 1, SORT_MAX_THREAD_COUNT);
}

}  // namespace fixrec::sort
