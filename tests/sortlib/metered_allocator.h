// An allocation hook pair for the sort library's memory use: counts the bytes held and
// their peak, and refuses any single request above a limit, as a machine with little
// memory would.
#ifndef FIXREC_TESTS_SORTLIB_METERED_ALLOCATOR_H
#define FIXREC_TESTS_SORTLIB_METERED_ALLOCATOR_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace fixrec::test {

struct MeteredAllocator {
  static inline size_t limit = SIZE_MAX;
  static inline size_t held = 0;
  static inline size_t peak = 0;
  static inline std::map<void*, size_t> sizes;
  static void* Allocate(size_t bytes) {
    if (bytes > limit) return nullptr;
    void* block = std::malloc(bytes);
    sizes[block] = bytes;
    held += bytes;
    peak = std::max(peak, held);
    return block;
  }
  static void Release(void* block) {
    held -= sizes[block];
    sizes.erase(block);
    std::free(block);
  }
};

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_SORTLIB_METERED_ALLOCATOR_H
