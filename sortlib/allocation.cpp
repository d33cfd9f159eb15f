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

// Below this many bytes in all, the areas of one call to ObtainWorkAreas are backed by the
// thread that obtains them: waking a helper for them costs more than it saves.
constexpr size_t LeastBackedBytesForThreads = size_t{4} << 20;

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

bool ObtainWorkAreas(size_t bytes, WorkerThreads& threads, WorkArea* areas, size_t count) {
  bool backPages = false;
  for (size_t a = 0; a < count; ++a) {
    size_t granted = bytes;
    areas[a] = WorkArea(static_cast<uint8_t*>(AllocateUnbacked(granted, backPages)));
    if (!areas[a]) {
      for (size_t k = 0; k < a; ++k) areas[k].reset();
      return false;
    }
  }
  if (!backPages) return true;
  const size_t granted = std::max<size_t>(bytes, 1);
  if (count * granted < LeastBackedBytesForThreads || threads.Size() <= 1) {
    for (size_t a = 0; a < count; ++a) PopulatePages(areas[a].get(), granted);
    return true;
  }
  // A large area starts on a huge-page boundary, so shares of whole huge pages never split
  // one between two threads. Each share is one huge page (the last of an area takes its
  // tail too), taken by whichever thread is free: where one page is slow to come (the host
  // of a virtual machine backing it anew), the other threads go on with the rest.
  const size_t pagesPerArea = std::max<size_t>(granted / HugePageBytes, 1);
  auto back = [&](size_t share) {
    uint8_t* area = areas[share / pagesPerArea].get();
    const size_t page = share % pagesPerArea;
    const size_t begin = page * HugePageBytes;
    const size_t end = page + 1 == pagesPerArea ? granted : begin + HugePageBytes;
    PopulatePages(area + begin, end - begin);
  };
  threads.Run(count * pagesPerArea, back);
  return true;
}

WorkArea ObtainWorkArea(size_t bytes, WorkerThreads& threads) {
  WorkArea area;
  ObtainWorkAreas(bytes, threads, &area, 1);
  return area;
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
