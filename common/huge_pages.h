// A hint that a large block be backed by huge pages: fewer page faults on its first touch
// (which is slow) and fewer address-translation misses in random access. Where the system
// does not offer them, nothing changes. Used by both libraries for their large blocks.
#ifndef FIXREC_COMMON_HUGE_PAGES_H
#define FIXREC_COMMON_HUGE_PAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fixrec {

constexpr size_t HugePageBytes = size_t{2} << 20;
// The system's small page, the unit madvise takes.
constexpr uintptr_t SmallPageBytes = 4096;

// Gives the advice for the whole pages inside [block, block + bytes) when the block spans
// at least one huge page; smaller blocks gain nothing from these hints.
inline void AdviseWholePages(void* block, size_t bytes, int advice) {
  if (block == nullptr || bytes < HugePageBytes) return;
  const auto start =
      (reinterpret_cast<uintptr_t>(block) + SmallPageBytes - 1) & ~(SmallPageBytes - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(SmallPageBytes - 1);
  madvise(reinterpret_cast<void*>(start), end - start, advice);
}

// Advises huge pages over the block.
inline void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  AdviseWholePages(block, bytes, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

// Has the system back the block's pages now, in one call, rather than at one fault per
// page as the block is first written: on virtual machines a fault can cost far more than
// clearing its page, most of all on a thread other than the one that obtained the block.
// Only for blocks that will be written in full, since every page becomes memory in use at
// once; where the system cannot, nothing changes.
inline void PopulatePages(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  AdviseWholePages(block, bytes, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

// malloc for a block that will be touched in full: one of at least a huge page starts on a
// huge-page boundary (the bytes before it are address space only, never touched), so that
// every whole huge page inside it can be one. Released with free; null when refused.
inline void* AllocateForFullTouch(size_t bytes) {
  if (bytes < HugePageBytes) return std::malloc(bytes);
  void* block = nullptr;
  if (posix_memalign(&block, HugePageBytes, bytes) != 0) return nullptr;
  AdviseHugePages(block, bytes);
  return block;
}

}  // namespace fixrec

#endif  // FIXREC_COMMON_HUGE_PAGES_H
