// The program's one pseudo-random source: a 32-bit linear congruential generator.
//
// Table generation, the marked record of the sort runs and the search keys all draw from it,
// and a run is reproduced from a seed only if every draw is the same, so the arithmetic here
// is fixed exactly. The state starts at 1.
#ifndef FIXREC_TABLE_RANDOM_SOURCE_H
#define FIXREC_TABLE_RANDOM_SOURCE_H

#include <cstdint>

namespace fixrec {

struct RandomSource {
  uint32_t state = 1;
};

// Advances the state to state * 214013 + 2531011 (mod 2^32) and returns bits 16 to 30 of the
// new state: 0 .. 32767.
inline int32_t NextRandom(RandomSource& source) {
  source.state = source.state * 214013u + 2531011u;
  return static_cast<int32_t>((source.state >> 16) & 0x7FFFu);
}

// Sets the state to the seed.
inline void SeedRandom(RandomSource& source, uint32_t seed) { source.state = seed; }

// A 32-bit value from four draws r1, r2, r3, r4 in this order: the high half is r2 plus 32768
// when r1 is odd, the low half r4 plus 32768 when r3 is odd.
inline uint32_t NextRandom32(RandomSource& source) {
  const uint32_t r1 = static_cast<uint32_t>(NextRandom(source));
  const uint32_t r2 = static_cast<uint32_t>(NextRandom(source));
  const uint32_t r3 = static_cast<uint32_t>(NextRandom(source));
  const uint32_t r4 = static_cast<uint32_t>(NextRandom(source));
  const uint32_t high = r2 + ((r1 & 1u) << 15);
  const uint32_t low = r4 + ((r3 & 1u) << 15);
  return (high << 16) | low;
}

// One lower-case letter from one draw r: 'a' + r * 25 / 32767. Only the draw 32767 gives 'z'.
inline char RandomLetter(RandomSource& source) {
  return static_cast<char>('a' + NextRandom(source) * 25 / 32767);
}

}  // namespace fixrec

#endif  // FIXREC_TABLE_RANDOM_SOURCE_H
