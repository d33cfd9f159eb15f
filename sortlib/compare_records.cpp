// Record comparison under a key list. Binary keys are compared as whole
// little-endian integers from the most significant end, a machine word at a time;
// character keys and big-endian integers from the first byte; encoded keys by the
// numbers of their values.
#include "sortlib/key_types.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

inline int32_t Sign(uint64_t a, uint64_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

inline int32_t CompareSigned(const uint8_t* a, const uint8_t* b, size_t n) {
  if (n <= 8) {
    // Shifting the value to the top of a 64-bit word keeps its sign bit as the word's.
    const unsigned shift = static_cast<unsigned>(64 - 8 * n);
    const auto x = static_cast<int64_t>(LoadSmall(a, n) << shift);
    const auto y = static_cast<int64_t>(LoadSmall(b, n) << shift);
    return x > y ? 1 : (x < y ? -1 : 0);
  }
  // The top byte carries the sign; below it the bytes compare as an unsigned number.
  const int ta = static_cast<int8_t>(a[n - 1]);
  const int tb = static_cast<int8_t>(b[n - 1]);
  if (ta != tb) return ta > tb ? 1 : -1;
  return CompareUnsignedBytes(a, b, n - 1);
}

// Characters compare like a big-endian number: eight bytes at a time with their order
// swapped, the last word overlapping bytes already found equal.
inline int32_t CompareCharacters(const uint8_t* a, const uint8_t* b, size_t n) {
  if (n < 8) {  // the first byte lands in the top byte of the word
    return Sign(__builtin_bswap64(LoadSmall(a, n)), __builtin_bswap64(LoadSmall(b, n)));
  }
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const uint64_t x = Load64(a + k);
    const uint64_t y = Load64(b + k);
    if (x != y) return Sign(__builtin_bswap64(x), __builtin_bswap64(y));
  }
  if (k == n) return 0;
  return Sign(__builtin_bswap64(Load64(a + n - 8)), __builtin_bswap64(Load64(b + n - 8)));
}

}  // namespace

int32_t CompareUnsignedBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  if (n == 0) return 0;
  if (n <= 8) return Sign(LoadSmall(a, n), LoadSmall(b, n));
  // Words from the top down; the last word may overlap bytes already found equal.
  size_t end = n;
  while (end > 8) {
    end -= 8;
    const uint64_t wa = Load64(a + end);
    const uint64_t wb = Load64(b + end);
    if (wa != wb) return Sign(wa, wb);
  }
  return Sign(Load64(a), Load64(b));
}

int32_t CompareKeyValues(int32_t type, const uint8_t* a, const uint8_t* b, size_t n) {
  switch (type) {
    case SORT_KEY_UNSIGNED:
      return CompareUnsignedBytes(a, b, n);
    case SORT_KEY_SIGNED:
      return CompareSigned(a, b, n);
    case SORT_KEY_CHARACTERS:
    case SORT_KEY_UNSIGNED_BE:
      return CompareCharacters(a, b, n);
    case SORT_KEY_SIGNED_BE: {
      // The first byte carries the sign; after it the bytes compare as characters.
      const int ta = static_cast<int8_t>(a[0]);
      const int tb = static_cast<int8_t>(b[0]);
      if (ta != tb) return ta > tb ? 1 : -1;
      return n == 1 ? 0 : CompareCharacters(a + 1, b + 1, n - 1);
    }
    default: {
      uint8_t x[MaxEncodedLength];
      uint8_t y[MaxEncodedLength];
      EncodeKeyValue(type, x, a, n);
      EncodeKeyValue(type, y, b, n);
      return CompareUnsignedBytes(x, y, n);
    }
  }
}

int32_t CompareRecords(const SortContext& context, const uint8_t* a, const uint8_t* b) {
  for (int32_t k = 0; k < context.keyCount; ++k) {
    const SortKey& key = context.keys[k];
    if (!IsKeyType(key.type)) return 0;  // an unknown type ends the comparison as equal
    const int32_t r = CompareKeyValues(key.type, a + key.position, b + key.position,
                                       static_cast<size_t>(key.length));
    if (r != 0) return key.direction == SORT_DESCENDING ? -r : r;
  }
  return 0;
}

}  // namespace fixrec::sort
