// Asking for memory ahead of its use: records that lie scattered are fetched a few places
// before they are read, so that they are in the cache by then.
#ifndef FIXREC_COMMON_PREFETCH_H
#define FIXREC_COMMON_PREFETCH_H

#include <cstddef>
#include <cstdint>

namespace fixrec {

// The processor's cache line: the unit one prefetch brings in.
constexpr size_t CacheLineBytes = 64;

// Asks for every cache line of [data, data + bytes) to be brought in for reading, the
// lines a range that starts inside a line runs into included.
inline void PrefetchForRead(const void* data, size_t bytes) {
  if (bytes == 0) return;
  const auto first = reinterpret_cast<uintptr_t>(data) & ~uintptr_t{CacheLineBytes - 1};
  const auto last = reinterpret_cast<uintptr_t>(data) + bytes - 1;
  for (uintptr_t line = first; line <= last; line += CacheLineBytes) {
    __builtin_prefetch(reinterpret_cast<const void*>(line));
  }
}

}  // namespace fixrec

#endif  // FIXREC_COMMON_PREFETCH_H
