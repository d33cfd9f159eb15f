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

RecordOrder::RecordOrder(std::vector<SortKey> keys) : keys_(std::move(keys)) {}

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
