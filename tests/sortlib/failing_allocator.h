// An allocation hook pair for the sort library's out-of-memory paths: fails exactly the
// n-th allocation (and, when set, also the alsoFailing-th, to reach a fallback's own
// failures) and keeps the blocks still held, so that a test sees any leak.
#ifndef FIXREC_TESTS_SORTLIB_FAILING_ALLOCATOR_H
#define FIXREC_TESTS_SORTLIB_FAILING_ALLOCATOR_H

#include <cstddef>
#include <cstdlib>
#include <set>

namespace fixrec::test {

struct FailingAllocator {
  static inline int callsUntilFailure = 0;
  static inline int alsoFailing = 0;
  static inline int calls = 0;
  static inline std::set<void*> live;
  static void* Allocate(size_t bytes) {
    ++calls;
    if (calls == callsUntilFailure || calls == alsoFailing) return nullptr;
    void* block = std::malloc(bytes);
    live.insert(block);
    return block;
  }
  static void Release(void* block) {
    live.erase(block);
    std::free(block);
  }
};

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_SORTLIB_FAILING_ALLOCATOR_H
