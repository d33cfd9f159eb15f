// The one allocation seam of the library: every block passes through here.
#include <cstdlib>
#include <cstring>

#include "searchlib/search_internal.h"

namespace fixrec::search {
namespace {
AllocateHook g_allocate = nullptr;  // null: std::malloc / std::calloc
ReleaseHook g_release = nullptr;    // null: std::free

// No machine this runs on can satisfy more than this; refusing larger requests up
// front keeps the out-of-memory result the same with and without a checking
// allocator (which would otherwise abort on an impossible size).
constexpr size_t LargestBlock = size_t{1} << 40;
}  // namespace

void* AllocateBlock(size_t count, size_t size, bool zeroed) {
  size_t bytes = CheckedBytes(count, size);
  if (bytes > LargestBlock) return nullptr;
  if (bytes == 0) bytes = 1;
  if (g_allocate == nullptr) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  void* block = g_allocate(bytes);
  if (block != nullptr && zeroed) std::memset(block, 0, bytes);
  return block;
}

void ReleaseBlock(void* block) {
  if (block == nullptr) return;
  if (g_release != nullptr) {
    g_release(block);
  } else {
    std::free(block);
  }
}

void SetAllocationHooks(AllocateHook allocate, ReleaseHook release) {
  g_allocate = allocate;
  g_release = release;
}

}  // namespace fixrec::search
