// The fuzz targets' view of libFuzzer's bytes: read front to back, running out into zeros,
// and a failed property ends the run (libFuzzer keeps the input that did it).
#ifndef FIXREC_FUZZ_FUZZ_INPUT_H
#define FIXREC_FUZZ_FUZZ_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fixrec::fuzz

#endif  // FIXREC_FUZZ_FUZZ_INPUT_H
