// Asking for memory ahead of its use: records that lie scattered are fetched a few places
// before they are read, so that they are in the cache by then.
#ifndef FIXREC_COMMON_PREFETCH_H
#define FIXREC_COMMON_PREFETCH_H

#include <cstddef>
#include <cstdint>

namespace fixrec {

// The processor's cache line: the unit one prefetch brings in.
constexpr size_t CacheLineBytes = 64;

// Asks for every cache line of [data, data + bytes) to be brought in for reading.
inline void PrefetchForRead(const void* data, size_t bytes) {
  const auto* first = static_cast<const uint8_t*>(data);
  for (size_t line = 0; line < bytes; line += CacheLineBytes) __builtin_prefetch(first + line);
}

}  // namespace fixrec

#endif  // FIXREC_COMMON_PREFETCH_H
