// The one allocation seam of the library: every work area passes through here.
#include <cstdlib>

#include "common/huge_pages.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {
AllocateHook g_allocate = nullptr;  // null: std::malloc
ReleaseHook g_release = nullptr;    // null: std::free

// No machine this runs on can satisfy more than this; refusing larger requests up front
// keeps the out-of-memory result the same with and without a checking allocator.
constexpr size_t LargestWorkArea = size_t{1} << 40;
}  // namespace

void* AllocateWorkArea(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > LargestWorkArea) return nullptr;
  if (g_allocate != nullptr) return g_allocate(bytes);
  // Every work area is written in full, most by threads the call starts, so its pages
  // are had at once.
  void* area = AllocateForFullTouch(bytes);
  PopulatePages(area, bytes);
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
