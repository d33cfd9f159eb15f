// The fuzz targets' view of libFuzzer's bytes: read front to back, running out into zeros,
// and a failed property ends the run (libFuzzer keeps the input that did it).
#ifndef FIXREC_FUZZ_FUZZ_INPUT_H
#define FIXREC_FUZZ_FUZZ_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sortlib/sortlib.h"

namespace fixrec::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  int32_t Int() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t{Byte()} << (8 * k);
    return static_cast<int32_t>(v);
  }
  bool Empty() const { return offset_ >= size_; }
  size_t Remaining() const { return size_ - offset_; }
  const uint8_t* Rest() const { return data_ + offset_; }
  void Skip(size_t n) { offset_ += std::min(n, Remaining()); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

// A key type from a byte, and a length it can have (or, one time in sixteen, the length
// as drawn, which the type may refuse).
inline int32_t KeyTypeOf(uint8_t byte) { return byte % (SORT_KEY_MAX_TYPE + 1); }
inline int32_t LengthForType(int32_t type, int32_t length, int32_t recordLength, uint8_t byte) {
  if (byte % 16 == 0) return length;
  int32_t fitted = length;
  if (type == SORT_KEY_FLOAT || type == SORT_KEY_FLOAT_BE) fitted = 2 << (byte % 3);
  if (type == SORT_KEY_TIME) fitted = 8;
  if (type == SORT_KEY_PACKED) fitted = std::min(length, int32_t{SORT_MAX_PACKED_LENGTH});
  if (type == SORT_KEY_ZONED) fitted = std::min(length, int32_t{SORT_MAX_ZONED_LENGTH});
  return fitted <= recordLength ? fitted : length;
}

inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fixrec::fuzz

#endif  // FIXREC_FUZZ_FUZZ_INPUT_H
