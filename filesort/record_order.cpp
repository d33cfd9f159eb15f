// Record comparison under a key list, one key after the other.
#include "filesort/record_order.h"

#include <cstring>
#include <utility>

namespace fixrec::filesort {
namespace {

// Compares two unsigned little-endian integers of n bytes, most significant byte first.
int CompareUnsigned(const uint8_t* a, const uint8_t* b, size_t n) {
  while (n >= 8) {
    n -= 8;
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return x < y ? -1 : 1;
  }
  while (n > 0) {
    --n;
    if (a[n] != b[n]) return a[n] < b[n] ? -1 : 1;
  }
  return 0;
}

// Two's complement: the top byte decides as a signed byte, the rest as unsigned bytes.
int CompareSigned(const uint8_t* a, const uint8_t* b, size_t n) {
  const auto topA = static_cast<int8_t>(a[n - 1]);
  const auto topB = static_cast<int8_t>(b[n - 1]);
  if (topA != topB) return topA < topB ? -1 : 1;
  return CompareUnsigned(a, b, n - 1);
}

}  // namespace

RecordOrder::RecordOrder(std::vector<SortKey> keys) : keys_(std::move(keys)) {
  size_t width = 0;
  for (const SortKey& key : keys_) {
    const auto length = static_cast<size_t>(key.length);
    const auto position = static_cast<size_t>(key.position);
    width += length;
    const uint8_t flip = key.direction == SORT_DESCENDING ? 0xFF : 0;
    // Characters count from the first byte; integers from the last, the most significant.
    for (size_t i = 0; i < length && prefixBytes_.size() < 8; ++i) {
      if (key.type == SORT_KEY_CHARACTERS) {
        prefixBytes_.push_back({position + i, flip});
      } else {
        const bool sign = i == 0 && key.type == SORT_KEY_SIGNED;
        prefixBytes_.push_back(
            {position + length - 1 - i, static_cast<uint8_t>(flip ^ (sign ? 0x80 : 0))});
      }
    }
  }
  prefixDecides_ = width <= 8;
  if (!keys_.empty() && keys_[0].length >= 8) {
    const SortKey& key = keys_[0];
    leadingWord_ = true;
    leadingBytesReversed_ = key.type == SORT_KEY_CHARACTERS;
    leadingPosition_ = static_cast<size_t>(key.position) +
                       (leadingBytesReversed_ ? 0 : static_cast<size_t>(key.length) - 8);
    leadingFlip_ = key.direction == SORT_DESCENDING ? ~uint64_t{0} : 0;
    if (key.type == SORT_KEY_SIGNED) leadingFlip_ ^= uint64_t{1} << 63;
  }
}

int RecordOrder::Compare(const uint8_t* a, const uint8_t* b) const {
  for (const SortKey& key : keys_) {
    const uint8_t* x = a + key.position;
    const uint8_t* y = b + key.position;
    const auto length = static_cast<size_t>(key.length);
    int r;
    if (key.type == SORT_KEY_CHARACTERS) {
      r = std::memcmp(x, y, length);
    } else if (key.type == SORT_KEY_SIGNED) {
      r = CompareSigned(x, y, length);
    } else {
      r = CompareUnsigned(x, y, length);
    }
    if (r != 0) return key.direction == SORT_DESCENDING ? (r < 0 ? 1 : -1) : (r < 0 ? -1 : 1);
  }
  return 0;
}

}  // namespace fixrec::filesort
