// The 64-bit hash that places a key in the one-call search's slot table. Only this
// process's index and searches ever compare its values, so it may change freely.
// Not installed.
#ifndef FIXREC_SEARCHLIB_SLOT_HASH_H
#define FIXREC_SEARCHLIB_SLOT_HASH_H

#include <cstddef>
#include <cstdint>

#include "common/byte_loads.h"

namespace fixrec::search {

// The two halves of the 128-bit product folded together: every bit of either factor
// reaches every bit of the result.
inline uint64_t FoldMultiply(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline constexpr uint64_t SlotHashSeed = 0x9E3779B97F4A7C15u;
inline constexpr uint64_t SlotHashMultiplier = 0xBF58476D1CE4E5B9u;
inline constexpr uint64_t SlotHashSecondLane = 0x94D049BB133111EBu;

// Mixes 16 key bytes into a lane with one product of two 64-bit words.
inline uint64_t MixSixteen(uint64_t lane, const uint8_t* p) {
  return FoldMultiply(lane ^ Load64(p), Load64(p + 8) ^ SlotHashMultiplier);
}

// SlotHash of a key of 1 to 16 bytes, for callers that know the length is that short.
inline uint64_t SlotHashUpToSixteen(const uint8_t* key, size_t n) {
  const uint64_t start = SlotHashSeed ^ n;
  uint64_t h;
  if (n >= 8) {
    h = FoldMultiply(start ^ Load64(key), Load64(key + n - 8) ^ SlotHashMultiplier);
  } else if (n >= 4) {
    h = FoldMultiply(start ^ (Load32(key) | uint64_t{Load32(key + n - 4)} << 32),
                     SlotHashMultiplier);
  } else {
    h = FoldMultiply(
        start ^ (uint64_t{key[0]} | uint64_t{key[n / 2]} << 8 | uint64_t{key[n - 1]} << 16),
        SlotHashMultiplier);
  }
  return FoldMultiply(h, SlotHashSeed);
}

// A hash of any run of n >= 1 bytes. Keys longer than 16 bytes go through two
// independent lanes of 16-byte blocks, so that two products are under way at once
// instead of one chain of them; the last block overlaps the one before it when the
// length is not a multiple of 16 (all keys of an index have one length).
inline uint64_t SlotHash(const uint8_t* key, size_t n) {
  if (n <= 16) return SlotHashUpToSixteen(key, n);
  const uint64_t start = SlotHashSeed ^ n;
  const uint8_t* const end = key + n;
  uint64_t first = start;
  uint64_t second = start ^ SlotHashSecondLane;
  for (; end - key > 32; key += 32) {
    first = MixSixteen(first, key);
    second = MixSixteen(second, key + 16);
  }
  if (end - key > 16) {
    first = MixSixteen(first, key);
    second = MixSixteen(second, end - 16);
  } else {
    first = MixSixteen(first, end - 16);
  }
  return FoldMultiply(first ^ (second << 32 | second >> 32), SlotHashSeed);
}

}  // namespace fixrec::search

#endif  // FIXREC_SEARCHLIB_SLOT_HASH_H
