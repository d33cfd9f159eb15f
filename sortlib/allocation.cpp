// The one allocation seam of the library: every work area passes through here.
#include <cstdlib>

#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {
WorkAreaAllocator g_allocator = nullptr;  // null: std::malloc
WorkAreaReleaser g_releaser = nullptr;    // null: std::free

// No machine this runs on can satisfy more than this; refusing larger requests up front
// keeps the out-of-memory result the same with and without a checking allocator.
constexpr size_t kLargestWorkArea = size_t{1} << 40;
}  // namespace

void* AllocateWorkArea(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > kLargestWorkArea) return nullptr;
  return g_allocator != nullptr ? g_allocator(bytes) : std::malloc(bytes);
}

void ReleaseWorkArea(void* area) {
  if (g_releaser != nullptr) {
    g_releaser(area);
  } else {
    std::free(area);
  }
}

void SetWorkAreaAllocator(WorkAreaAllocator allocator, WorkAreaReleaser releaser) {
  g_allocator = allocator;
  g_releaser = releaser;
}

}  // namespace fixrec::sort
