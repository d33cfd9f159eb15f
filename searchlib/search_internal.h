// Internals shared by the search library's sources: the allocation seam, the
// hash arithmetic, node appending, and the layout of the opaque packed index.
// Not installed.
#ifndef FIXREC_SEARCHLIB_SEARCH_INTERNAL_H
#define FIXREC_SEARCHLIB_SEARCH_INTERNAL_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/allocation_hooks.h"
#include "common/byte_loads.h"
#include "searchlib/searchlib.h"

namespace fixrec::search {

inline constexpr size_t BucketCount = HASH_BUCKET_COUNT;

// ---- Allocation seam -------------------------------------------------------------
// Every block of the library comes from AllocateBlock and goes back through
// ReleaseBlock. AllocateBlock returns null when count * size overflows size_t,
// exceeds what any machine can hold, or the allocator fails; it never throws.
// zeroed asks for all-zero bytes (which read as null pointers).
void* AllocateBlock(size_t count, size_t size, bool zeroed);
void ReleaseBlock(void* block);

// count * size, or SIZE_MAX when that overflows size_t.
inline size_t CheckedBytes(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return SIZE_MAX;
  return count * size;
}

template <typename T>
T* AllocateArray(size_t count, bool zeroed = false) {
  return static_cast<T*>(AllocateBlock(count, sizeof(T), zeroed));
}

// Replaces malloc/calloc and free (both null restores them); lets tests fail the
// k-th allocation and count the blocks still held. See common/allocation_hooks.h.
void SetAllocationHooks(AllocateHook allocate, ReleaseHook release);

// ---- Hash ----------------------------------------------------------------------------
// The 32-bit accumulator of the key hash before it is folded to 16 bits: one
// add-and-rotate per little-endian word, then per remaining 16-bit half word,
// then per remaining byte.
inline uint32_t KeyHashWord(const uint8_t* key, size_t length) {
  uint32_t h = 0;
  const uint8_t* const wordsEnd = key + (length & ~size_t{3});
  for (; key != wordsEnd; key += 4) h = std::rotl(h + Load32(key), 1);
  if (length & 2) {
    h = std::rotl(h + (uint32_t{key[0]} | uint32_t{key[1]} << 8), 1);
    key += 2;
  }
  if (length & 1) h = std::rotl(h + uint32_t{key[0]}, 1);
  return h;
}

// The bucket number of an accumulator: the sum of its halves, truncated to 16 bits.
inline uint16_t FoldHash(uint32_t h) { return static_cast<uint16_t>(h + (h >> 16)); }

// ---- Packed index --------------------------------------------------------------------
struct PackedBucket {
  uint32_t firstSlot;  // slot number of the run's first record (an empty bucket: its null)
  int32_t count;       // records of the run, its closing null not counted
};

}  // namespace fixrec::search

struct PackedIndex {
  void** slots;        // owned: every bucket's run followed by one null
  size_t recordCount;  // slots holds recordCount + 65536 entries
  fixrec::search::PackedBucket entries[fixrec::search::BucketCount];
};

#endif  // FIXREC_SEARCHLIB_SEARCH_INTERNAL_H
