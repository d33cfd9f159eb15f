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

// The key's byte map (KeyByteMap) but for the sign bit, a word at a time: the same both
// ways between a field, or a value's number, and its part.
void CopyMappedBytes(const KeyByteMap& map, uint8_t* destination, const uint8_t* source) {
  const size_t n = map.length;
  if (map.reversed) {
    if (map.complemented) {
      CopyReversedComplement(destination, source, n);
    } else {
      CopyReversed(destination, source, n);
    }
  } else if (map.complemented) {
    CopyComplement(destination, source, n);
  } else {
    std::memmove(destination, source, n);
  }
}

}  // namespace

// The signed offset goes to the most significant byte: the part's last byte.
void TransformKey(const SortKey& key, uint8_t* destination, const uint8_t* source) {
  const KeyByteMap map = ByteMapOf(key);
  if (LayoutOf(key.type) == KeyLayout::Encoded) {
    EncodeKeyValue(key.type, destination, source, map.length);
    CopyMappedBytes(map, destination, destination);
    return;
  }
  CopyMappedBytes(map, destination, source);
  if (map.signBit) destination[map.length - 1] ^= 0x80;
}

// The field's sign byte is its last, or its first when its bytes stand in order.
void RestoreKey(const SortKey& key, uint8_t* field, const uint8_t* part) {
  const KeyByteMap map = ByteMapOf(key);
  if (LayoutOf(key.type) == KeyLayout::Encoded) {
    uint8_t number[MaxEncodedLength];
    CopyMappedBytes(map, number, part);
    DecodeKeyValue(key.type, field, number, map.length);
    return;
  }
  CopyMappedBytes(map, field, part);
  if (map.signBit) field[map.SignFieldByte()] ^= 0x80;
}

namespace {

// One key's part moved to the nearest part of a field's value on the rounding's side;
// false, the part as it was, when that side has none. An ascending part is the
// complement of the value's number, so its side is the number's other side.
bool MovePart(const SortKey& key, uint8_t* part, Rounding rounding) {
  if (LayoutOf(key.type) != KeyLayout::Encoded) return true;
  const KeyByteMap map = ByteMapOf(key);
  uint8_t number[MaxEncodedLength];
  CopyMappedBytes(map, number, part);
  if (!MoveToValueNumber(key.type, number, map.length,
                         (rounding == Rounding::Up) != map.complemented)) {
    return false;
  }
  CopyMappedBytes(map, part, number);
  return true;
}

// The part one step further on the rounding's side (one less, or one more); false when
// it wraps.
bool StepPart(uint8_t* part, size_t n, Rounding rounding) {
  const uint8_t wrapsFrom = rounding == Rounding::Down ? 0x00 : 0xFF;
  for (size_t i = 0; i < n; ++i) {
    const bool carries = part[i] == wrapsFrom;
    part[i] = static_cast<uint8_t>(rounding == Rounding::Down ? part[i] - 1 : part[i] + 1);
    if (!carries) return true;
  }
  return false;
}

// The part of the largest value (Down) or the smallest (Up) a field can hold.
void FarthestPart(const SortKey& key, uint8_t* part, Rounding rounding) {
  std::memset(part, rounding == Rounding::Down ? 0xFF : 0x00, static_cast<size_t>(key.length));
  MovePart(key, part, rounding);
}

}  // namespace

// Key 1's part is the top of the normalized key. The first key whose part is no value's
// moves; when its side has no value, the nearest earlier key that can steps once and
// moves. Every key after the one that moved then takes its farthest part on the side.
void MoveToFieldValues(const SortContext& context, uint8_t* normalized, Rounding rounding) {
  int32_t farthestFrom = context.keyCount;
  size_t end = context.keyWidth;  // where the part of key k ends
  for (int32_t k = 0; k < context.keyCount; ++k) {
    const SortKey& key = context.keys[k];
    const auto n = static_cast<size_t>(key.length);
    end -= n;
    uint8_t* part = normalized + end;
    if (LayoutOf(key.type) != KeyLayout::Encoded) continue;
    uint8_t before[MaxEncodedLength];
    std::memcpy(before, part, n);
    if (MovePart(key, part, rounding)) {
      if (std::memcmp(before, part, n) == 0) continue;
      farthestFrom = k + 1;
      break;
    }
    farthestFrom = 0;
    size_t earlierEnd = end + n;
    for (int32_t j = k - 1; j >= 0; --j) {
      const SortKey& earlier = context.keys[j];
      uint8_t* earlierPart = normalized + earlierEnd;
      earlierEnd += static_cast<size_t>(earlier.length);
      if (StepPart(earlierPart, static_cast<size_t>(earlier.length), rounding) &&
          MovePart(earlier, earlierPart, rounding)) {
        farthestFrom = j + 1;
        break;
      }
    }
    // No key list at all on this side: the nearest on the other is its farthest.
    if (farthestFrom == 0) rounding = rounding == Rounding::Down ? Rounding::Up : Rounding::Down;
    break;
  }
  end = context.keyWidth;
  for (int32_t k = 0; k < context.keyCount; ++k) {
    end -= static_cast<size_t>(context.keys[k].length);
    if (k >= farthestFrom) FarthestPart(context.keys[k], normalized + end, rounding);
  }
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
