// Exact values of numeric fields: integers of any length, floats expanded into all their
// decimal digits (every binary fraction ends in decimal), the decimal types through the
// key types' own reader.
#include "sortlib/key_value.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "common/byte_loads.h"
#include "sortlib/key_types.h"

namespace fixrec::sort {
namespace {

// A double's magnitude as an integer is at most 2547 bits (the smallest fractions times
// 5^1074); its digits, at most 767, are made nine at a time.
constexpr size_t FloatDigitBytes = 832;
constexpr size_t FloatMagnitudeBytes = 336;
constexpr size_t WholeDigitBytes = 40;  // 39 digits of a 128-bit magnitude, and one spare

bool IsBinaryType(int32_t type) {
  return type == SORT_KEY_UNSIGNED || type == SORT_KEY_SIGNED || type == SORT_KEY_UNSIGNED_BE ||
         type == SORT_KEY_SIGNED_BE;
}

// Writes the decimal digits of the big-endian magnitude[0 .. length) (destroyed) to
// `digits`, most significant first, with leading zeros; returns their count. The two
// buffers must not overlap.
size_t DigitsOfMagnitude(uint8_t* magnitude, size_t length, uint8_t* digits) {
  size_t first = 0;
  size_t count = 0;  // the least significant group of nine first, reversed at the end
  while (first < length && magnitude[first] == 0) ++first;
  while (first < length) {
    uint64_t remainder = 0;
    for (size_t i = first; i < length; ++i) {
      const uint64_t current = remainder << 8 | magnitude[i];
      magnitude[i] = static_cast<uint8_t>(current / 1000000000u);
      remainder = current % 1000000000u;
    }
    for (int d = 0; d < 9; ++d) {
      digits[count++] = static_cast<uint8_t>(remainder % 10);
      remainder /= 10;
    }
    while (first < length && magnitude[first] == 0) ++first;
  }
  std::reverse(digits, digits + count);
  return count;
}

// The value 0.d1d2...dcount x 10^(count + shift) from digits that may have zeros at
// either end, its digits moved to the start of the buffer.
KeyValue FiniteValue(bool negative, uint8_t* digits, size_t count, int shift) {
  size_t first = 0;
  while (first < count && digits[first] == 0) ++first;
  size_t end = count;
  while (end > first && digits[end - 1] == 0) --end;
  KeyValue value;
  if (first == end) return value;  // zero
  value.negative = negative;
  value.exponent = static_cast<int>(count - first) + shift;
  value.count = end - first;
  std::memmove(digits, digits + first, value.count);
  return value;
}

// A binary integer field of any length: its magnitude, most significant byte first, in
// the buffer past the place of its digits.
KeyValue ReadBinaryValue(int32_t type, const uint8_t* field, size_t n, uint8_t* buffer) {
  const bool bigEndian = type == SORT_KEY_UNSIGNED_BE || type == SORT_KEY_SIGNED_BE;
  uint8_t* magnitude = buffer + 3 * n + 16;
  for (size_t i = 0; i < n; ++i) magnitude[i] = field[bigEndian ? i : n - 1 - i];
  const bool negative = HasSignBit(type) && n > 0 && (magnitude[0] & 0x80) != 0;
  if (negative) {  // two's complement: invert and add one
    unsigned carry = 1;
    for (size_t i = n; i-- > 0;) {
      const unsigned sum = static_cast<uint8_t>(~magnitude[i]) + carry;
      magnitude[i] = static_cast<uint8_t>(sum);
      carry = sum >> 8;
    }
  }
  return FiniteValue(negative, buffer, DigitsOfMagnitude(magnitude, n, buffer), 0);
}

// Multiplies the big-endian magnitude ending at `end` (length bytes before it) by factor.
size_t MultiplyMagnitude(uint8_t* end, size_t length, uint32_t factor) {
  uint64_t carry = 0;
  for (size_t i = 1; i <= length; ++i) {
    const uint64_t product = uint64_t{end[-static_cast<ptrdiff_t>(i)]} * factor + carry;
    end[-static_cast<ptrdiff_t>(i)] = static_cast<uint8_t>(product);
    carry = product >> 8;
  }
  while (carry != 0) {
    end[-static_cast<ptrdiff_t>(++length)] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  return length;
}

// An IEEE float of 2, 4 or 8 bytes: M x 2^E exactly, as the digits of M x 2^E when E is
// not negative, else of M x 5^-E scaled by 10^E.
KeyValue ReadFloatValue(int32_t type, const uint8_t* field, size_t n, uint8_t* buffer) {
  uint64_t bits = LoadSmall(field, n);
  if (type == SORT_KEY_FLOAT_BE) bits = __builtin_bswap64(bits) >> (64 - 8 * n);
  const int mantissaBits = n == 2 ? 10 : n == 4 ? 23 : 52;
  const int exponentBits = static_cast<int>(8 * n) - 1 - mantissaBits;
  const int bias = (1 << (exponentBits - 1)) - 1;
  const bool negative = (bits >> (8 * n - 1) & 1) != 0;
  const int biased = static_cast<int>(bits >> mantissaBits & ((uint64_t{1} << exponentBits) - 1));
  uint64_t mantissa = bits & ((uint64_t{1} << mantissaBits) - 1);
  KeyValue value;
  if (biased == (1 << exponentBits) - 1) {
    value.rank = mantissa != 0 ? ValueClass::Last
                 : negative    ? ValueClass::MinusInfinity
                               : ValueClass::PlusInfinity;
    return value;
  }
  if (biased != 0) mantissa |= uint64_t{1} << mantissaBits;
  if (mantissa == 0) return value;
  const int power = std::max(biased, 1) - bias - mantissaBits;  // value = mantissa x 2^power
  uint8_t* end = buffer + FloatDigitBytes + FloatMagnitudeBytes;
  size_t length = 0;
  int shift = 0;
  if (power >= 0) {
    const size_t zeroBytes = static_cast<size_t>(power) / 8;
    std::memset(end - zeroBytes, 0, zeroBytes);
    for (uint64_t rest = mantissa << (power % 8); rest != 0; rest >>= 8) {
      end[-static_cast<ptrdiff_t>(zeroBytes + ++length)] = static_cast<uint8_t>(rest);
    }
    length += zeroBytes;
  } else {
    for (uint64_t rest = mantissa; rest != 0; rest >>= 8) {
      end[-static_cast<ptrdiff_t>(++length)] = static_cast<uint8_t>(rest);
    }
    constexpr uint32_t FiveToThe13 = 1220703125;
    int fives = -power;
    for (; fives >= 13; fives -= 13) length = MultiplyMagnitude(end, length, FiveToThe13);
    uint32_t rest = 1;
    for (; fives > 0; --fives) rest *= 5;
    length = MultiplyMagnitude(end, length, rest);
    shift = power;
  }
  const size_t count = DigitsOfMagnitude(end - length, length, buffer);
  return FiniteValue(negative, buffer, count, shift);
}

}  // namespace

size_t KeyValueBufferSize(int32_t type, size_t n) {
  if (IsBinaryType(type)) return 4 * n + 32;
  if (type == SORT_KEY_FLOAT || type == SORT_KEY_FLOAT_BE) {
    return FloatDigitBytes + FloatMagnitudeBytes;
  }
  return std::max(MaxEncodedLength, WholeDigitBytes);
}

KeyValue WholeKeyValue(bool negative, unsigned __int128 magnitude, uint8_t* buffer) {
  size_t count = 0;
  do {
    buffer[count++] = static_cast<uint8_t>(magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::reverse(buffer, buffer + count);
  return FiniteValue(negative, buffer, count, 0);
}

bool ReadKeyValue(int32_t type, const uint8_t* field, size_t n, uint8_t* buffer, KeyValue& value) {
  assert(IsKeyType(type) && KeyLengthFits(type, static_cast<int32_t>(n)));
  switch (type) {
    case SORT_KEY_CHARACTERS:
      return false;
    case SORT_KEY_FLOAT:
    case SORT_KEY_FLOAT_BE:
      value = ReadFloatValue(type, field, n, buffer);
      return true;
    case SORT_KEY_TIME: {
      const auto count = static_cast<int64_t>(Load64(field));
      if (count == INT64_MIN) {
        value = KeyValue();
        value.rank = ValueClass::Last;
        return true;
      }
      const bool negative = count < 0;
      const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(count) : uint64_t(count);
      value = WholeKeyValue(negative, magnitude, buffer);
      return true;
    }
    case SORT_KEY_PACKED:
    case SORT_KEY_ZONED:
    case SORT_KEY_DECIMAL:
      if (!IsGoodField(type, field, n)) return false;
      value = KeyValue();
      value.count = ReadDecimalValue(type, field, n, value.negative, value.exponent, buffer);
      return true;
    default:
      value = ReadBinaryValue(type, field, n, buffer);
      return true;
  }
}

int CompareExactValues(const KeyValue& a, const uint8_t* aDigits, const KeyValue& b,
                       const uint8_t* bDigits) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  if (a.rank != ValueClass::Finite) return 0;
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude;  // of |a| against |b|
  if (a.count == 0 || b.count == 0) {
    magnitude = static_cast<int>(a.count != 0) - static_cast<int>(b.count != 0);
  } else if (a.exponent != b.exponent) {
    magnitude = a.exponent < b.exponent ? -1 : 1;
  } else {
    const int c = std::memcmp(aDigits, bDigits, std::min(a.count, b.count));
    magnitude = c != 0 ? (c < 0 ? -1 : 1) : a.count < b.count ? -1 : a.count > b.count ? 1 : 0;
  }
  return a.negative ? -magnitude : magnitude;
}

}  // namespace fixrec::sort
