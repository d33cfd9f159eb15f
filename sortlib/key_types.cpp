// The encoded key types: each field's value as an unsigned number of the field's own
// width, so that a normalized key stays as wide as its keys.
#include "sortlib/key_types.h"

#include <algorithm>
#include <cassert>

#include "common/byte_loads.h"

namespace fixrec::sort {
namespace {

__extension__ typedef unsigned __int128 Wide;

// Writes the n low bytes of value, least significant first.
template <class Number>
void StoreLow(uint8_t* out, Number value, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// 10^k for k = 0 .. 32: the largest packed or zoned magnitude is below 10^31.
struct PowersOfTen {
  Wide value[33];
  constexpr PowersOfTen() : value() {
    value[0] = 1;
    for (int k = 1; k < 33; ++k) value[k] = value[k - 1] * 10;
  }
};
constexpr PowersOfTen Powers;

// A signed decimal magnitude of up to `digits` digits, offset so that the most negative
// value is 0: the offset number rises with the value, and -0 meets +0.
inline Wide OffsetValue(Wide magnitude, bool negative, int digits) {
  const Wide largest = Powers.value[digits] - 1;
  return negative ? largest - magnitude : largest + magnitude;
}

// ---- Floats ------------------------------------------------------------------
struct FloatShape {
  uint64_t sign, exponent, mantissa;
};
inline FloatShape ShapeOf(size_t n) {
  switch (n) {
    case 2:
      return {0x8000u, 0x7C00u, 0x3FFu};
    case 4:
      return {0x80000000u, 0x7F800000u, 0x7FFFFFu};
    default:
      return {uint64_t{1} << 63, uint64_t{0x7FF} << 52, (uint64_t{1} << 52) - 1};
  }
}

// Positive values above every negative one and in their order, negative ones reversed;
// every NaN the largest number, both zeros the same.
void EncodeFloat(uint8_t* out, const uint8_t* field, size_t n, bool bigEndian) {
  uint64_t bits = LoadSmall(field, n);
  if (bigEndian) bits = __builtin_bswap64(bits) >> (64 - 8 * n);
  const FloatShape shape = ShapeOf(n);
  const uint64_t all = shape.sign | shape.exponent | shape.mantissa;
  uint64_t order;
  if ((bits & shape.exponent) == shape.exponent && (bits & shape.mantissa) != 0) {
    order = all;
  } else if ((bits & ~shape.sign) == 0) {
    order = shape.sign;
  } else if ((bits & shape.sign) != 0) {
    order = ~bits & all;
  } else {
    order = bits | shape.sign;
  }
  StoreLow(out, order, n);
}

// ---- Time --------------------------------------------------------------------
// By value, with the most negative value moved above every other: offset to unsigned,
// then one less, so that it wraps to the top.
void EncodeTime(uint8_t* out, const uint8_t* field) {
  Store64(out, (Load64(field) ^ (uint64_t{1} << 63)) - 1);
}

// ---- Packed decimal ----------------------------------------------------------
inline bool NegativePackedSign(unsigned sign) { return sign == 0xB || sign == 0xD; }

bool IsGoodPacked(const uint8_t* field, size_t n) {
  for (size_t i = 0; i + 1 < n; ++i) {
    if ((field[i] >> 4) > 9 || (field[i] & 0xF) > 9) return false;
  }
  return (field[n - 1] >> 4) <= 9 && (field[n - 1] & 0xF) >= 0xA;
}

void EncodePacked(uint8_t* out, const uint8_t* field, size_t n) {
  Wide magnitude = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    magnitude = magnitude * 100 + (field[i] >> 4) * 10 + (field[i] & 0xF);
  }
  magnitude = magnitude * 10 + (field[n - 1] >> 4);
  const bool negative = NegativePackedSign(field[n - 1] & 0xFu);
  StoreLow(out, OffsetValue(magnitude, negative, static_cast<int>(2 * n - 1)), n);
}

// ---- Zoned decimal -----------------------------------------------------------
inline bool IsZonedDigit(uint8_t byte) {
  return (byte & 0xF) <= 9 && ((byte >> 4) == 0x3 || (byte >> 4) == 0xF);
}

// The digit and sign of a zoned field's last byte; false when it is neither.
bool ReadZonedLast(uint8_t byte, unsigned& digit, bool& negative) {
  if (byte == '{' || byte == '}') {
    digit = 0;
    negative = byte == '}';
    return true;
  }
  if (byte >= 'A' && byte <= 'R') {
    negative = byte >= 'J';
    digit = negative ? byte - 'J' + 1u : byte - 'A' + 1u;
    return true;
  }
  digit = byte & 0xFu;
  const unsigned zone = byte >> 4;
  negative = zone == 0x7 || zone == 0xD;
  return digit <= 9 && (negative || zone == 0x3 || zone == 0xF || zone == 0xC);
}

bool IsGoodZoned(const uint8_t* field, size_t n) {
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!IsZonedDigit(field[i])) return false;
  }
  unsigned digit;
  bool negative;
  return ReadZonedLast(field[n - 1], digit, negative);
}

void EncodeZoned(uint8_t* out, const uint8_t* field, size_t n) {
  Wide magnitude = 0;
  for (size_t i = 0; i + 1 < n; ++i) magnitude = magnitude * 10 + (field[i] & 0xF);
  unsigned digit = 0;
  bool negative = false;
  ReadZonedLast(field[n - 1], digit, negative);
  magnitude = magnitude * 10 + digit;
  StoreLow(out, OffsetValue(magnitude, negative, static_cast<int>(n)), n);
}

// ---- Decimal text ------------------------------------------------------------
// A number of the text as sign, significant digits (no zero at either end) and the
// exponent e of 0.d1d2... x 10^e; no digits for zero.
struct DecimalNumber {
  bool negative = false;
  int exponent = 0;
  size_t count = 0;
  uint8_t digits[MaxEncodedLength];
};

// Blanks, [sign] digits with at most one point [sign], blanks; one sign at most, touching
// the digits; all blanks is zero.
bool ParseDecimal(const uint8_t* text, size_t n, DecimalNumber& number) {
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return true;
  const bool leadingSign = text[i] == '+' || text[i] == '-';
  if (leadingSign) number.negative = text[i++] == '-';
  size_t digitCount = 0;
  size_t integerDigits = 0;
  size_t leadingZeros = 0;
  bool point = false;
  for (; i < n; ++i) {
    const uint8_t c = text[i];
    if (c >= '0' && c <= '9') {
      if (c == '0' && number.count == 0) {
        ++leadingZeros;
      } else {
        number.digits[number.count++] = static_cast<uint8_t>(c - '0');
      }
      ++digitCount;
      if (!point) ++integerDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) return false;  // a sign or a point alone
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (leadingSign) return false;
    number.negative = text[i++] == '-';
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  while (number.count > 0 && number.digits[number.count - 1] == 0) --number.count;
  if (number.count == 0) {
    number.negative = false;
    return true;
  }
  number.exponent = static_cast<int>(integerDigits) - static_cast<int>(leadingZeros);
  return true;
}

// From the most significant byte: one byte of sign and exponent (0x80 for zero, above it
// positive numbers by exponent, below it negative ones reversed), then the digits two to
// a byte; negative numbers have every byte after the first complemented. A one-byte
// field holds a digit or a blank: its value is the byte.
void EncodeDecimal(uint8_t* out, const uint8_t* field, size_t n) {
  uint8_t bytes[MaxEncodedLength] = {};
  DecimalNumber number;
  if (n == 1) {
    if (ParseDecimal(field, n, number) && number.count == 1) bytes[0] = number.digits[0];
  } else if (!ParseDecimal(field, n, number)) {
    // A bad field: zeros, like any other number the caller was told not to pass.
  } else if (number.count == 0) {
    bytes[0] = 0x80;
  } else {
    // The exponent lies in -(n-2) .. n, so the step lies in 0 .. 2n-2 <= 126.
    const int step = number.exponent + static_cast<int>(n) - 2;
    assert(step >= 0 && step <= 2 * static_cast<int>(n) - 2);
    for (size_t k = 0; k < number.count; ++k) {
      bytes[1 + k / 2] |= static_cast<uint8_t>(number.digits[k] << (k % 2 == 0 ? 4 : 0));
    }
    if (number.negative) {
      bytes[0] = static_cast<uint8_t>(0x7F - step);
      for (size_t k = 1; k < n; ++k) bytes[k] = static_cast<uint8_t>(~bytes[k]);
    } else {
      bytes[0] = static_cast<uint8_t>(0x81 + step);
    }
  }
  for (size_t k = 0; k < n; ++k) out[k] = bytes[n - 1 - k];
}

}  // namespace

bool KeyLengthFits(int32_t type, int32_t length) {
  switch (type) {
    case SORT_KEY_FLOAT:
    case SORT_KEY_FLOAT_BE:
      return length == 2 || length == 4 || length == 8;
    case SORT_KEY_PACKED:
      return length <= SORT_MAX_PACKED_LENGTH;
    case SORT_KEY_ZONED:
      return length <= SORT_MAX_ZONED_LENGTH;
    case SORT_KEY_DECIMAL:
      return length <= SORT_MAX_DECIMAL_LENGTH;
    case SORT_KEY_TIME:
      return length == 8;
    default:
      return true;
  }
}

bool IsGoodField(int32_t type, const uint8_t* field, size_t n) {
  switch (type) {
    case SORT_KEY_PACKED:
      return IsGoodPacked(field, n);
    case SORT_KEY_ZONED:
      return IsGoodZoned(field, n);
    case SORT_KEY_DECIMAL: {
      DecimalNumber number;
      return ParseDecimal(field, n, number);
    }
    default:
      return true;
  }
}

void EncodeKeyValue(int32_t type, uint8_t* out, const uint8_t* field, size_t n) {
  assert(LayoutOf(type) == KeyLayout::Encoded && KeyLengthFits(type, static_cast<int32_t>(n)));
  switch (type) {
    case SORT_KEY_FLOAT:
      return EncodeFloat(out, field, n, false);
    case SORT_KEY_FLOAT_BE:
      return EncodeFloat(out, field, n, true);
    case SORT_KEY_PACKED:
      return EncodePacked(out, field, n);
    case SORT_KEY_ZONED:
      return EncodeZoned(out, field, n);
    case SORT_KEY_DECIMAL:
      return EncodeDecimal(out, field, n);
    default:
      return EncodeTime(out, field);
  }
}

size_t ReadDecimalValue(int32_t type, const uint8_t* field, size_t n, bool& negative, int& exponent,
                        uint8_t* digits) {
  assert(CanHoldBadField(type) && IsGoodField(type, field, n));
  DecimalNumber number;
  if (type == SORT_KEY_DECIMAL) {
    ParseDecimal(field, n, number);
  } else {
    // Packed and zoned digits, the sign from the last byte; then as decimal text is kept.
    uint8_t all[2 * SORT_MAX_ZONED_LENGTH];
    size_t count = 0;
    unsigned lastDigit = 0;
    if (type == SORT_KEY_PACKED) {
      for (size_t i = 0; i + 1 < n; ++i) {
        all[count++] = field[i] >> 4;
        all[count++] = field[i] & 0xF;
      }
      lastDigit = field[n - 1] >> 4;
      number.negative = NegativePackedSign(field[n - 1] & 0xFu);
    } else {
      for (size_t i = 0; i + 1 < n; ++i) all[count++] = field[i] & 0xF;
      ReadZonedLast(field[n - 1], lastDigit, number.negative);
    }
    all[count++] = static_cast<uint8_t>(lastDigit);
    size_t first = 0;
    while (first < count && all[first] == 0) ++first;
    number.exponent = static_cast<int>(count - first);
    for (size_t i = first; i < count; ++i) number.digits[number.count++] = all[i];
    while (number.count > 0 && number.digits[number.count - 1] == 0) --number.count;
    if (number.count == 0) number.negative = false;
  }
  negative = number.negative;
  exponent = number.exponent;
  std::copy(number.digits, number.digits + number.count, digits);
  return number.count;
}

}  // namespace fixrec::sort
