#include "app/core/stopwatch.h"

#include <time.h>

namespace fixrec {

uint64_t ReadCounterFrequency() { return 1000000000u; }

uint64_t ReadCounter() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nanoseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  // 0 would read as "no counter"; the clock is past it a nanosecond after boot anyway.
  return nanoseconds != 0 ? nanoseconds : 1;
}

}  // namespace fixrec
