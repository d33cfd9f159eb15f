// Normalized keys: the whole key list of a record as one little-endian unsigned
// integer whose larger values sort first, and the word arithmetic on them.
#include <cassert>

#include "sortlib/key_types.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

// Slot 0 := (sum of the first count slots) >> shift, computed exactly.
void MeanOfSlots(uint8_t* slots, size_t width4, int count, int shift) {
  const size_t words = width4 / 4;
  uint64_t carry = 0;
  for (size_t w = 0; w < words; ++w) {
    uint64_t sum = carry;
    for (int k = 0; k < count; ++k) sum += Load32(slots + k * width4 + w * 4);
    Store32(slots + w * 4, static_cast<uint32_t>(sum));
    carry = sum >> 32;
  }
  // Shift the (width4 + 4)-byte sum right; carry holds its top word.
  for (size_t w = 0; w < words; ++w) {
    const uint64_t next = w + 1 < words ? Load32(slots + (w + 1) * 4) : carry;
    const uint64_t pair = (next << 32) | Load32(slots + w * 4);
    Store32(slots + w * 4, static_cast<uint32_t>(pair >> shift));
  }
}

// The byte layouts' copy between a field and its part, the same both ways: reversed
// when the field's first byte is its most significant, complemented when ascending.
void CopyKeyBytes(const SortKey& key, uint8_t* destination, const uint8_t* source) {
  const auto n = static_cast<size_t>(key.length);
  const bool descending = key.direction == SORT_DESCENDING;
  if (LayoutOf(key.type) == KeyLayout::InOrder) {
    if (descending) {
      CopyReversed(destination, source, n);
    } else {
      CopyReversedComplement(destination, source, n);
    }
  } else if (descending) {
    std::memcpy(destination, source, n);
  } else {
    CopyComplement(destination, source, n);
  }
}

}  // namespace

// The signed offset goes to the most significant byte: the part's last byte.
void TransformKey(const SortKey& key, uint8_t* destination, const uint8_t* source) {
  const auto n = static_cast<size_t>(key.length);
  if (LayoutOf(key.type) == KeyLayout::Encoded) {
    EncodeKeyValue(key.type, destination, source, n);
    if (key.direction != SORT_DESCENDING) CopyComplement(destination, destination, n);
    return;
  }
  CopyKeyBytes(key, destination, source);
  if (HasSignBit(key.type)) destination[n - 1] ^= 0x80;
}

// The field's sign byte is its last, or its first when its bytes stand in order.
void RestoreKey(const SortKey& key, uint8_t* field, const uint8_t* part) {
  assert(LayoutOf(key.type) != KeyLayout::Encoded);
  CopyKeyBytes(key, field, part);
  if (HasSignBit(key.type)) {
    field[LayoutOf(key.type) == KeyLayout::InOrder ? 0 : key.length - 1] ^= 0x80;
  }
}

bool AllKeysRestore(const SortKey* keys, int32_t keyCount) {
  for (int32_t k = 0; k < keyCount; ++k) {
    if (LayoutOf(keys[k].type) == KeyLayout::Encoded) return false;
  }
  return true;
}

void NormalizeKeys(const SortContext& context, uint8_t* destination, const uint8_t* record,
                   size_t paddedWidth) {
  uint8_t* out = destination;
  for (int32_t k = context.keyCount - 1; k >= 0; --k) {
    const SortKey& key = context.keys[k];
    TransformKey(key, out, record + key.position);
    out += key.length;
  }
  const auto written = static_cast<size_t>(out - destination);
  if (paddedWidth > written) std::memset(out, 0, paddedWidth - written);
}

void RestoreKeys(const SortContext& context, uint8_t* image, const uint8_t* normalized) {
  const uint8_t* in = normalized;
  for (int32_t k = context.keyCount - 1; k >= 0; --k) {
    const SortKey& key = context.keys[k];
    // An encoded value has no field of its own; the quick sort keeps such pivots
    // normalized (see AllKeysRestore).
    RestoreKey(key, image + key.position, in);
    in += key.length;
  }
}

void MeanOfEight(uint8_t* slots, size_t width4) { MeanOfSlots(slots, width4, 8, 3); }
void MeanOfTwo(uint8_t* slots, size_t width4) { MeanOfSlots(slots, width4, 2, 1); }

void AddOne(uint8_t* key, size_t width) {
  size_t i = 0;
  for (; i + 4 <= width; i += 4) {
    const uint32_t word = Load32(key + i) + 1;
    Store32(key + i, word);
    if (word != 0) return;
  }
  for (; i < width; ++i) {
    if (++key[i] != 0) return;
  }
}

// Both reversing copies take eight bytes at a time from the end of the source and swap
// their order, then finish byte by byte.
void CopyReversed(uint8_t* destination, const uint8_t* source, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    Store64(destination + k, __builtin_bswap64(Load64(source + n - k - 8)));
  }
  for (; k < n; ++k) destination[k] = source[n - 1 - k];
}

void CopyReversedComplement(uint8_t* destination, const uint8_t* source, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    Store64(destination + k, ~__builtin_bswap64(Load64(source + n - k - 8)));
  }
  for (; k < n; ++k) destination[k] = static_cast<uint8_t>(~source[n - 1 - k]);
}

void CopyComplement(uint8_t* destination, const uint8_t* source, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    Store64(destination + k, ~Load64(source + k));
  }
  for (; k < n; ++k) destination[k] = static_cast<uint8_t>(~source[k]);
}

}  // namespace fixrec::sort
