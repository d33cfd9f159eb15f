// The one allocation seam of the library: every work area passes through here.
#include <algorithm>
#include <cstdlib>

#include "common/huge_pages.h"
#include "sortlib/sort_internal.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {
namespace {
AllocateHook g_allocate = nullptr;  // null: std::malloc
ReleaseHook g_release = nullptr;    // null: std::free

// No machine this runs on can satisfy more than this; refusing larger requests up front
// keeps the out-of-memory result the same with and without a checking allocator.
constexpr size_t LargestWorkArea = size_t{1} << 40;

// A share of a work area smaller than this is backed by the thread that obtains it: waking
// a helper for it costs more than it saves.
constexpr size_t LeastBackedBytesPerThread = size_t{4} << 20;

// The block for a work area of `bytes` (at least 1); backPages tells whether its pages are
// still to be had (not so from the hooks, whose blocks are the hooks' own).
void* AllocateUnbacked(size_t& bytes, bool& backPages) {
  if (bytes == 0) bytes = 1;
  backPages = false;
  if (bytes > LargestWorkArea) return nullptr;
  if (g_allocate != nullptr) return g_allocate(bytes);
  backPages = true;
  return AllocateForFullTouch(bytes);
}
}  // namespace

void* AllocateWorkArea(size_t bytes) {
  // Every work area is written in full, most by threads the call starts, so its pages
  // are had at once.
  bool backPages;
  void* area = AllocateUnbacked(bytes, backPages);
  if (backPages) PopulatePages(area, bytes);
  return area;
}

WorkArea ObtainWorkArea(size_t bytes, WorkerThreads& threads) {
  bool backPages;
  auto* area = static_cast<uint8_t*>(AllocateUnbacked(bytes, backPages));
  if (area == nullptr || !backPages) return WorkArea(area);
  // A large area starts on a huge-page boundary, so shares of whole huge pages never split
  // one between two threads.
  const size_t pages = bytes / HugePageBytes;
  const size_t parts = std::min(threads.Size(), bytes / LeastBackedBytesPerThread);
  if (parts <= 1) {
    PopulatePages(area, bytes);
    return WorkArea(area);
  }
  auto back = [&](size_t part) {
    const size_t begin = HugePageBytes * PartStart(pages, parts, part);
    const size_t end =
        part + 1 == parts ? bytes : HugePageBytes * PartStart(pages, parts, part + 1);
    PopulatePages(area + begin, end - begin);
  };
  threads.Run(parts, back);
  return WorkArea(area);
}

void ReleaseWorkArea(void* area) {
  if (g_release != nullptr) {
    g_release(area);
  } else {
    std::free(area);
  }
}

void SetAllocationHooks(AllocateHook allocate, ReleaseHook release) {
  g_allocate = allocate;
  g_release = release;
}

}  // namespace fixrec::sort
