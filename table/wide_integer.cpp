#include "table/wide_integer.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/free_deleter.h"

namespace fixrec {
namespace {

static_assert(std::endian::native == std::endian::little,
              "wide integers are read as little-endian 32-bit groups");

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

// The value as 32-bit limbs, least significant first, in a work area that lives on the
// stack for the field widths of the listing and on the heap beyond them.
class Limbs {
 public:
  static constexpr int32_t StackBytes = 64;

  // Copies the n bytes at src, negated when negate is set. ok() is false when the heap work
  // area could not be obtained.
  Limbs(const void* src, int32_t n, bool negate) {
    const size_t byteCount = n > 0 ? static_cast<size_t>(n) : 0;
    const size_t limbCount = (byteCount + 3) / 4;
    if (byteCount > StackBytes) {
      heap_.reset(static_cast<uint32_t*>(std::calloc(limbCount, sizeof(uint32_t))));
      if (!heap_) return;
      limbs_ = heap_.get();
    }
    std::memcpy(limbs_, src, byteCount);
    if (negate) WideNegate(limbs_, n);
    count_ = limbCount;
    Trim();
    ok_ = true;
  }

  bool ok() const { return ok_; }
  bool zero() const { return count_ == 0; }

  // Divides the value by 10^9 and returns the remainder.
  uint32_t DivideByBillion() {
    constexpr uint64_t billion = 1000000000;
    uint64_t remainder = 0;
    for (size_t i = count_; i-- > 0;) {
      const uint64_t current = (remainder << 32) | limbs_[i];
      const uint64_t quotient = current / billion;
      remainder = current - quotient * billion;
      limbs_[i] = static_cast<uint32_t>(quotient);
    }
    Trim();
    return static_cast<uint32_t>(remainder);
  }

 private:
  void Trim() {
    while (count_ > 0 && limbs_[count_ - 1] == 0) --count_;
  }

  uint32_t stack_[StackBytes / 4] = {};
  std::unique_ptr<uint32_t[], FreeDeleter> heap_;
  uint32_t* limbs_ = stack_;
  size_t count_ = 0;
  bool ok_ = false;
};

int DigitCount(uint32_t chunk) {
  int digits = 1;
  while (chunk >= 10) {
    chunk /= 10;
    ++digits;
  }
  return digits;
}

// Writes the value's lowest digits right-aligned so that the units digit stands at
// bufLen - 2 and returns the position of the most significant digit written (bufLen - 1 when
// no digit fits). Works nine digits per division; the digits are those of dividing by ten
// one digit at a time.
int32_t WriteDigits(char* buf, int32_t bufLen, Limbs& value) {
  const int32_t capacity = bufLen - 1;
  char* units = buf + bufLen - 2;
  int32_t written = 0;
  while (written < capacity) {
    uint32_t chunk = value.DivideByBillion();
    const bool last = value.zero();
    const int chunkDigits = last ? DigitCount(chunk) : 9;
    for (int k = 0; k < chunkDigits && written < capacity; ++k) {
      units[-written] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
      ++written;
    }
    if (last) break;
  }
  return bufLen - 1 - written;
}

int32_t FormatWide(char* buf, int32_t bufLen, const void* src, int32_t n, bool negative) {
  if (bufLen < 1) return 1;
  Limbs value(src, n, negative);
  if (!value.ok()) return 0;
  buf[bufLen - 1] = '\0';
  int32_t first = WriteDigits(buf, bufLen, value);
  if (negative && first - 1 >= 0) buf[--first] = '-';
  std::memset(buf, ' ', static_cast<size_t>(first));
  return 1;
}

}  // namespace

int32_t FormatWideUnsigned(char* buf, int32_t bufLen, const void* src, int32_t n) {
  return FormatWide(buf, bufLen, src, n, false);
}

int32_t FormatWideSigned(char* buf, int32_t bufLen, const void* src, int32_t n) {
  return FormatWide(buf, bufLen, src, n, WideIsNegative(src, n) == -1);
}

int32_t WideNegate(void* data, int32_t n) {
  uint8_t* bytes = static_cast<uint8_t*>(data);
  uint32_t carry = 1;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint64_t sum = static_cast<uint64_t>(~Load32(bytes + i)) + carry;
    Store32(bytes + i, static_cast<uint32_t>(sum));
    carry = static_cast<uint32_t>(sum >> 32);
  }
  for (; i < n; ++i) {
    const uint32_t sum = static_cast<uint8_t>(~bytes[i]) + carry;
    bytes[i] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
  }
  return 1;
}

int32_t WideIsZero(const void* data, int32_t n) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if (Load32(bytes + i) != 0) return 0;
  }
  for (; i < n; ++i) {
    if (bytes[i] != 0) return 0;
  }
  return 1;
}

int32_t WideDivideSmall(void* data, int32_t n, int32_t* remainder, int32_t divisor) {
  if (divisor < 1) return 0;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  const uint64_t d = static_cast<uint64_t>(divisor);
  uint64_t rest = 0;
  // Long division from the most significant end: 4-byte groups at n-4, n-8, ..., then the
  // n mod 4 lowest bytes as one last digit.
  int32_t offset = n - 4;
  for (; offset >= 0; offset -= 4) {
    const uint64_t current = (rest << 32) | Load32(bytes + offset);
    Store32(bytes + offset, static_cast<uint32_t>(current / d));
    rest = current % d;
  }
  const int32_t leftover = n > 0 ? n % 4 : 0;
  if (leftover > 0) {
    uint64_t digit = 0;
    for (int32_t k = leftover; k-- > 0;) digit = (digit << 8) | bytes[k];
    const uint64_t current = (rest << (8 * leftover)) | digit;
    const uint64_t quotient = current / d;
    rest = current % d;
    for (int32_t k = 0; k < leftover; ++k) bytes[k] = static_cast<uint8_t>(quotient >> (8 * k));
  }
  if (remainder != nullptr) *remainder = static_cast<int32_t>(rest);
  return 1;
}

int32_t WideIsNegative(const void* data, int32_t n) {
  if (n < 1) return 1;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return (bytes[n - 1] & 0x80u) != 0 ? -1 : 1;
}

}  // namespace fixrec
