// Unaligned loads and stores of little-endian words inside byte buffers, for both
// libraries. memcpy keeps them free of alignment and aliasing faults; compilers turn each
// into one move (and a byte swap on a big-endian machine).
#ifndef FIXREC_COMMON_BYTE_LOADS_H
#define FIXREC_COMMON_BYTE_LOADS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fixrec {

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
  return v;
}
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}
inline void Store64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

// A big-endian 16-bit word, as record descriptor words hold their length.
inline uint16_t LoadBigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>((uint16_t{p[0]} << 8) | p[1]);
}
inline void StoreBigEndian16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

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

// Stores the low n (1..8) bytes of v, little-endian: what LoadSmall reads back.
inline void StoreSmall(uint8_t* p, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace fixrec

#endif  // FIXREC_COMMON_BYTE_LOADS_H
