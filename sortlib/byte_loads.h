// Unaligned loads and stores of little-endian words inside byte buffers. memcpy keeps
// them free of alignment and aliasing faults; compilers turn each into one move.
#ifndef FIXREC_SORTLIB_BYTE_LOADS_H
#define FIXREC_SORTLIB_BYTE_LOADS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fixrec::sort {

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// A little-endian unsigned integer of n (1..8) bytes.
inline uint64_t LoadSmall(const uint8_t* p, size_t n) {
  if (n >= 4) {
    const uint32_t low = Load32(p);
    const uint32_t high = Load32(p + n - 4);  // overlaps low when n < 8
    return (uint64_t{high} << ((n - 4) * 8)) | low;
  }
  switch (n) {
    case 3:
      return (uint64_t{p[2]} << 16) | Load16(p);
    case 2:
      return Load16(p);
    default:
      return p[0];
  }
}

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_BYTE_LOADS_H
