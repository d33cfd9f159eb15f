// The encoded key types: each field's value as an unsigned number of the field's own
// width, so that a normalized key stays as wide as its keys.
#include "sortlib/key_types.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "common/byte_loads.h"
#include "sortlib/short_decimal_text.h"
#include "sortlib/sort_internal.h"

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

// The numbers EncodeFloat never writes: those of the negative NaNs (below -inf's), the
// one between the negative numbers and zero (where -0 would stand), and those of the
// positive NaNs but the largest.
bool MoveToFloatNumber(uint8_t* number, size_t n, bool up) {
  const FloatShape shape = ShapeOf(n);
  const uint64_t all = shape.sign | shape.exponent | shape.mantissa;
  const uint64_t infinity = all - shape.mantissa;  // +inf
  uint64_t order = LoadSmall(number, n);
  if (order < shape.mantissa) {  // below -inf, whose number is the mantissa mask
    if (!up) return false;
    order = shape.mantissa;
  } else if (order == shape.sign - 1) {
    order = up ? shape.sign : shape.sign - 2;
  } else if (order > infinity && order < all) {
    order = up ? all : infinity;
  }
  StoreLow(number, order, n);
  return true;
}

// Zero is +0 and the NaN is the positive quiet one.
void DecodeFloat(uint8_t* field, const uint8_t* number, size_t n, bool bigEndian) {
  const FloatShape shape = ShapeOf(n);
  const uint64_t all = shape.sign | shape.exponent | shape.mantissa;
  const uint64_t order = LoadSmall(number, n);
  uint64_t bits;
  if (order == all) {
    bits = shape.exponent | ((shape.mantissa >> 1) + 1);
  } else if (order == shape.sign) {
    bits = 0;
  } else if (order > shape.sign) {
    bits = order & ~shape.sign;
  } else {
    bits = ~order & all;
  }
  if (bigEndian) bits = __builtin_bswap64(bits) >> (64 - 8 * n);
  StoreLow(field, bits, n);
}

// ---- Time --------------------------------------------------------------------
// By value, with the most negative value moved above every other: offset to unsigned,
// then one less, so that it wraps to the top.
void EncodeTime(uint8_t* out, const uint8_t* field) {
  Store64(out, (Load64(field) ^ (uint64_t{1} << 63)) - 1);
}

void DecodeTime(uint8_t* field, const uint8_t* number) {
  Store64(field, (Load64(number) + 1) ^ (uint64_t{1} << 63));
}

// ---- Packed and zoned decimal --------------------------------------------------
// Their numbers (OffsetValue of `digits` digits) run without a gap from 0 to twice the
// largest magnitude; above that there is none.
bool MoveToOffsetNumber(uint8_t* number, size_t n, int digits, bool up) {
  const Wide top = 2 * (Powers.value[digits] - 1);
  Wide value = 0;
  bool above = false;
  for (size_t i = n; i-- > 0;) {
    if (i >= sizeof(Wide)) {
      above = above || number[i] != 0;
    } else {
      value = (value << 8) | number[i];
    }
  }
  if (!above && value <= top) return true;
  if (up) return false;
  StoreLow(number, top, n);
  return true;
}

// The magnitude and sign of an offset number (one of a value).
inline Wide MagnitudeOf(const uint8_t* number, size_t n, int digits, bool& negative) {
  Wide value = 0;
  for (size_t i = std::min(n, sizeof(Wide)); i-- > 0;) value = (value << 8) | number[i];
  const Wide largest = Powers.value[digits] - 1;
  negative = value < largest;
  return negative ? largest - value : value - largest;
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

// Signs C (positive) and D (negative).
void DecodePacked(uint8_t* field, const uint8_t* number, size_t n) {
  bool negative;
  Wide magnitude = MagnitudeOf(number, n, static_cast<int>(2 * n - 1), negative);
  field[n - 1] = static_cast<uint8_t>((magnitude % 10) << 4 | (negative ? 0xD : 0xC));
  magnitude /= 10;
  for (size_t i = n - 1; i-- > 0;) {
    field[i] = static_cast<uint8_t>(magnitude % 10 | (magnitude / 10 % 10) << 4);
    magnitude /= 100;
  }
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

// Digits 0x30-0x39; a negative last byte is 0x70-0x79.
void DecodeZoned(uint8_t* field, const uint8_t* number, size_t n) {
  bool negative;
  const Wide magnitude = MagnitudeOf(number, n, static_cast<int>(n), negative);
  WriteZoned(ZonedForm(), negative, magnitude, field, n);
}

// ---- Decimal text ------------------------------------------------------------
// A number of the text as sign, count of significant digits (no zero at either end) and
// the exponent e of 0.d1d2... x 10^e; no digits for zero.
struct DecimalNumber {
  bool negative = false;
  int exponent = 0;
  size_t count = 0;
};

// Blanks, [sign] digits with at most one point [sign], blanks; one sign at most, touching
// the digits; all blanks is zero. Hands each significant digit to onDigit(k, d), k
// counted from 0 at the first digit that is not 0; the zeros after the last digit that
// is not 0 are handed on too, and then left out of the count. False for no number.
template <class OnDigit>
inline bool ScanDecimal(const uint8_t* text, size_t n, DecimalNumber& number, OnDigit onDigit) {
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return true;
  const bool leadingSign = text[i] == '+' || text[i] == '-';
  if (leadingSign) number.negative = text[i++] == '-';
  size_t digitCount = 0;
  size_t integerDigits = 0;
  size_t leadingZeros = 0;
  size_t significant = 0;  // digits from the first that is not 0
  bool point = false;
  for (; i < n; ++i) {
    const unsigned digit = text[i] - unsigned{'0'};
    if (digit <= 9) {
      if (digit == 0 && significant == 0) {
        ++leadingZeros;
      } else {
        onDigit(significant++, digit);
        if (digit != 0) number.count = significant;
      }
      ++digitCount;
      integerDigits += point ? 0 : 1;
    } else if (text[i] == '.' && !point) {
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
  if (number.count == 0) {
    number.negative = false;
    return true;
  }
  number.exponent = static_cast<int>(integerDigits) - static_cast<int>(leadingZeros);
  return true;
}

inline bool IsGoodDecimal(const uint8_t* text, size_t n) {
  if (n <= ShortTextLength) return IsShortNumber(ClassifyShortText(text, n));
  DecimalNumber number;
  return ScanDecimal(text, n, number, [](size_t, unsigned) {});
}

// From the most significant byte: one byte of sign and exponent (0x80 for zero, above it
// positive numbers by exponent, below it negative ones reversed), then the digits two to
// a byte; negative numbers have every byte after the first complemented. A one-byte
// field holds a digit or a blank: its value is the byte.

// A field of 2 .. 16 bytes, read as a whole; its at most 16 digits fill one word.
// Returns whether the field is good.
bool EncodeShortDecimal(uint8_t* out, const uint8_t* field, size_t n) {
  const ShortText text = ClassifyShortText(field, n);
  bool negative = false;
  int exponent = 0;
  uint64_t digits = 0;
  uint64_t below = 0;  // the bytes under the digits
  uint8_t top = 0;     // a bad field: zeros, like any other number not to be passed
  const bool good = IsShortNumber(text);
  if (good) {
    top = 0x80;  // zero
    if (ReadShortNumber(text, negative, exponent, digits)) {
      // The exponent lies in -(n-2) .. n, so the step lies in 0 .. 2n-2 <= 30.
      const int step = exponent + static_cast<int>(n) - 2;
      assert(step >= 0 && step <= 2 * static_cast<int>(n) - 2);
      // Negative numbers complemented, without a branch: signs come in no order.
      const uint64_t flip = uint64_t{0} - static_cast<uint64_t>(negative);
      digits ^= flip;
      below = flip;
      top = static_cast<uint8_t>((0x80 + step + !negative) ^ (flip & 0xFF));
    }
  }
  if (n >= 9) {
    Store64(out, below);  // bytes 0 .. 7; the digits' word overlaps it from byte n-9
    Store64(out + n - 9, digits);
  } else {
    StoreLow(out, digits >> (8 * (9 - n)), n - 1);
  }
  out[n - 1] = top;
  return good;
}

inline bool IsShortDecimal(size_t n) { return n >= 2 && n <= ShortTextLength; }

// The ASCII numeric text of an EBCDIC field, in a buffer of the longest decimal field.
struct AsciiText {
  uint8_t bytes[SORT_MAX_DECIMAL_LENGTH];
  AsciiText(const uint8_t* field, size_t n) { EbcdicNumericTextToAscii(field, n, bytes); }
};

// ASCII numeric text back into EBCDIC: the digits, the blank, '-' and '.' DecodeDecimal
// writes.
void AsciiNumericTextToEbcdic(uint8_t* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = text[i];
    text[i] = b >= '0' && b <= '9' ? static_cast<uint8_t>(0xF0 + (b - '0'))
              : b == ' '           ? 0x40
              : b == '-'           ? 0x60
              : b == '+'           ? 0x4E
                                   : 0x4B;
  }
}

void EncodeDecimal(uint8_t* out, const uint8_t* field, size_t n) {
  if (IsShortDecimal(n)) {
    EncodeShortDecimal(out, field, n);
    return;
  }
  std::memset(out, 0, n);
  DecimalNumber number;
  if (n == 1) {
    unsigned value = 0;
    if (ScanDecimal(field, n, number, [&](size_t, unsigned d) { value = d; })) {
      out[0] = static_cast<uint8_t>(value);
    }
    return;
  }
  // Digit k is the high (k even) or low half of the byte k / 2 below the top, written as
  // the text is read.
  uint8_t* const top = out + n - 1;
  const bool good = ScanDecimal(field, n, number, [&](size_t k, unsigned d) {
    top[-1 - static_cast<std::ptrdiff_t>(k / 2)] |= static_cast<uint8_t>(d << (k % 2 == 0 ? 4 : 0));
  });
  if (!good) {
    std::memset(out, 0, n);  // a bad field: zeros, like any other number not to be passed
    return;
  }
  if (number.count == 0) {
    *top = 0x80;
    return;
  }
  // The exponent lies in -(n-2) .. n, so the step lies in 0 .. 2n-2 <= 126.
  const int step = number.exponent + static_cast<int>(n) - 2;
  assert(step >= 0 && step <= 2 * static_cast<int>(n) - 2);
  if (number.negative) {
    *top = static_cast<uint8_t>(0x7F - step);
    CopyComplement(out, out, n - 1);
  } else {
    *top = static_cast<uint8_t>(0x81 + step);
  }
}

// The numbers of decimal text fields, from the most significant byte: a value of
// exponent e and significant digits d1..ds (d1 and ds not 0) fits a field of n bytes
// when its shortest text does ("ddd", "dd.ddd" or ".000ddd", a sign before it when
// negative). The numbers between are no value's; the nearest ones are found on the
// magnitude's digits, in the byte layout EncodeDecimal writes.
class DecimalNumbers {
 public:
  explicit DecimalNumbers(size_t n) : n_(static_cast<int>(n)) {}

  // The number's sign and exponent byte, then its digit half-bytes x[1 .. 2n-2].
  void Read(const uint8_t* number) {
    top_ = number[n_ - 1];
    const bool negative = top_ < ZeroTop;
    for (int i = 1; i < n_; ++i) {
      const auto byte = static_cast<uint8_t>(negative ? ~number[n_ - 1 - i] : number[n_ - 1 - i]);
      x_[2 * i - 1] = byte >> 4;
      x_[2 * i] = byte & 0xF;
    }
  }

  // The nearest number of a value below (or above, `up`) the one read; false when none.
  bool MoveTo(uint8_t* number, bool up) {
    if (top_ == ZeroTop) {
      if (AllZero(1)) return true;  // zero itself
      if (!up) return WriteZero(number);
      return WriteSmallest(number, false);
    }
    if (top_ > ZeroTop) {
      int e = top_ - ZeroTop - 1 - n_ + 2;
      if (up ? !MagnitudeUp(e, false) : !MagnitudeDown(e, false)) {
        return up ? false : WriteZero(number);
      }
      return Write(number, false, e);
    }
    // Negative: the value below is the magnitude above, and the other way round.
    int e = ZeroTop - 1 - top_ - n_ + 2;
    if (up ? !MagnitudeDown(e, true) : !MagnitudeUp(e, true)) {
      return up ? WriteZero(number) : false;
    }
    return Write(number, true, e);
  }

  // The shortest text of the value whose number was read, right-aligned.
  void WriteText(uint8_t* field) const {
    std::memset(field, ' ', n_);
    if (top_ == ZeroTop) {
      field[n_ - 1] = '0';
      return;
    }
    const bool negative = top_ < ZeroTop;
    const int e = (negative ? ZeroTop - 1 - top_ : top_ - ZeroTop - 1) - n_ + 2;
    int s = 2 * n_ - 2;
    while (s > 0 && x_[s] == 0) --s;
    uint8_t text[2 * MaxEncodedLength + 2];
    int length = 0;
    if (negative) text[length++] = '-';
    if (e <= 0) {
      text[length++] = '.';
      for (int k = 0; k < -e; ++k) text[length++] = '0';
    }
    for (int i = 1; i <= std::max(s, e); ++i) {
      text[length++] = static_cast<uint8_t>('0' + (i <= s ? x_[i] : 0));
      if (i == e && i < s) text[length++] = '.';
    }
    assert(length <= n_);
    std::memcpy(field + n_ - length, text, static_cast<size_t>(length));
  }

 private:
  static constexpr int ZeroTop = 0x80;

  // The most significant digits a value of exponent e can have (0: none fits).
  int MostDigits(int e, bool negative) const {
    for (int s = n_; s >= 1; --s) {
      const int length = (e >= s ? e : e > 0 ? s + 1 : s + 1 - e) + (negative ? 1 : 0);
      if (length <= n_) return s;
    }
    return 0;
  }
  int LowestExponent(bool negative) const { return 2 - n_ + (negative ? 1 : 0); }
  int HighestExponent(bool negative) const { return n_ - (negative ? 1 : 0); }

  bool AllZero(int from) const {
    for (int i = from; i <= 2 * n_ - 2; ++i) {
      if (x_[i] != 0) return false;
    }
    return true;
  }
  void Fill(int from, int to, uint8_t digit) {
    for (int i = from; i <= to; ++i) x_[i] = digit;
  }
  void Largest(int e, bool negative) {
    const int s = MostDigits(e, negative);
    Fill(1, s, 9);
    Fill(s + 1, 2 * n_ - 2, 0);
  }
  void Smallest() {
    x_[1] = 1;
    Fill(2, 2 * n_ - 2, 0);
  }

  // The largest magnitude (e, x) not above the one held; false when none.
  bool MagnitudeDown(int& e, bool negative) {
    if (e > HighestExponent(negative)) {
      e = HighestExponent(negative);
      Largest(e, negative);
      return true;
    }
    if (e < LowestExponent(negative)) return false;
    const int s = MostDigits(e, negative);
    if (x_[1] == 0) {  // below every magnitude of this exponent
      if (--e < LowestExponent(negative)) return false;
      Largest(e, negative);
      return true;
    }
    for (int i = 1; i <= s; ++i) {
      if (x_[i] > 9) {
        Fill(i, s, 9);
        break;
      }
    }
    Fill(s + 1, 2 * n_ - 2, 0);
    return true;
  }

  // The smallest magnitude (e, x) not below the one held; false when none.
  bool MagnitudeUp(int& e, bool negative) {
    if (e < LowestExponent(negative)) {
      e = LowestExponent(negative);
      Smallest();
      return true;
    }
    if (e > HighestExponent(negative)) return false;
    const int s = MostDigits(e, negative);
    if (x_[1] == 0) {
      Smallest();
      return true;
    }
    int kept = s;  // digits kept as they are; the rest is cut
    bool cut = !AllZero(s + 1);
    for (int i = 1; i <= s; ++i) {
      if (x_[i] > 9) {
        kept = i - 1;
        cut = true;
        break;
      }
    }
    Fill(kept + 1, 2 * n_ - 2, 0);
    if (!cut) return true;
    for (int i = kept; i >= 1; --i) {  // one more in the last kept digit, carried
      if (x_[i] < 9) {
        ++x_[i];
        return true;
      }
      x_[i] = 0;
    }
    if (++e > HighestExponent(negative)) return false;  // 99..9 and a cut: the next exponent
    Smallest();
    return true;
  }

  bool WriteZero(uint8_t* number) {
    top_ = ZeroTop;
    Fill(1, 2 * n_ - 2, 0);
    number[n_ - 1] = ZeroTop;
    std::memset(number, 0, static_cast<size_t>(n_ - 1));
    return true;
  }
  bool WriteSmallest(uint8_t* number, bool negative) {
    Smallest();
    return Write(number, negative, LowestExponent(negative));
  }
  // A value of exponent e and the digits held, laid out as EncodeDecimal does.
  bool Write(uint8_t* number, bool negative, int e) {
    const int step = e + n_ - 2;
    top_ = static_cast<uint8_t>(negative ? ZeroTop - 1 - step : ZeroTop + 1 + step);
    number[n_ - 1] = top_;
    for (int i = 1; i < n_; ++i) {
      const auto byte = static_cast<uint8_t>(x_[2 * i - 1] << 4 | x_[2 * i]);
      number[n_ - 1 - i] = negative ? static_cast<uint8_t>(~byte) : byte;
    }
    return true;
  }

  int n_;
  uint8_t top_ = ZeroTop;
  uint8_t x_[2 * MaxEncodedLength] = {};  // x_[0] unused
};

// A one-byte field holds a digit or a blank: its number is the digit.
bool MoveToDecimalNumber(uint8_t* number, size_t n, bool up) {
  if (n == 1) {
    if (number[0] <= 9) return true;
    if (up) return false;
    number[0] = 9;
    return true;
  }
  DecimalNumbers numbers(n);
  numbers.Read(number);
  return numbers.MoveTo(number, up);
}

void DecodeDecimal(uint8_t* field, const uint8_t* number, size_t n) {
  if (n == 1) {
    field[0] = static_cast<uint8_t>('0' + number[0]);
    return;
  }
  DecimalNumbers numbers(n);
  numbers.Read(number);
  numbers.WriteText(field);
}

}  // namespace

void EbcdicNumericTextToAscii(const uint8_t* text, size_t n, uint8_t* ascii) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = text[i];
    ascii[i] = b >= 0xF0 && b <= 0xF9 ? static_cast<uint8_t>('0' + (b - 0xF0))
               : b == 0x40            ? ' '
               : b == 0x4E            ? '+'
               : b == 0x60            ? '-'
               : b == 0x4B            ? '.'
                                      : 0xFF;
  }
}

ZonedForm ZonedFormOf(const uint8_t* field, size_t n) {
  assert(IsGoodZoned(field, n));
  const uint8_t last = field[n - 1];
  const unsigned zone = last >> 4;
  ZonedForm form;
  if (last == '{' || last == '}' || (last >= 'A' && last <= 'R')) {
    form.sign = ZonedSign::Overpunch;
  } else if (zone == 0x3 || zone == 0x7) {
    form.sign = ZonedSign::AsciiZone;
  } else {
    form.sign = ZonedSign::Zone;
    form.positiveZone = static_cast<uint8_t>(zone == 0xF ? 0xF : 0xC);
    form.digitZone = 0xF;
  }
  if (n > 1) form.digitZone = static_cast<uint8_t>(field[0] >> 4);
  return form;
}

bool WriteZoned(const ZonedForm& form, bool negative, Wide magnitude, uint8_t* field, size_t n) {
  uint8_t out[SORT_MAX_ZONED_LENGTH];
  assert(n >= 1 && n <= sizeof out);
  negative = negative && magnitude != 0;
  for (size_t i = n; i-- > 0;) {
    out[i] = static_cast<uint8_t>(form.digitZone << 4 | static_cast<unsigned>(magnitude % 10));
    magnitude /= 10;
  }
  if (magnitude != 0) return false;
  const unsigned digit = out[n - 1] & 0xFu;
  switch (form.sign) {
    case ZonedSign::AsciiZone:
      out[n - 1] = static_cast<uint8_t>((negative ? 0x70 : 0x30) | digit);
      break;
    case ZonedSign::Zone:
      out[n - 1] = static_cast<uint8_t>((negative ? 0xD0 : form.positiveZone << 4) | digit);
      break;
    case ZonedSign::Overpunch:
      if (digit == 0) {
        out[n - 1] = negative ? '}' : '{';
      } else {
        out[n - 1] = static_cast<uint8_t>((negative ? 'J' : 'A') + digit - 1);
      }
      break;
  }
  std::memcpy(field, out, n);
  return true;
}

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
    case SORT_KEY_DECIMAL_EBCDIC:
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
      return IsGoodDecimal(field, n);
    }
    case SORT_KEY_DECIMAL_EBCDIC:
      return IsGoodDecimal(AsciiText(field, n).bytes, n);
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
    case SORT_KEY_DECIMAL_EBCDIC:
      return EncodeDecimal(out, AsciiText(field, n).bytes, n);
    default:
      return EncodeTime(out, field);
  }
}

bool EncodeCheckedKeyValue(int32_t type, uint8_t* out, const uint8_t* field, size_t n) {
  // Short decimal text, the dearest of the common keys, is checked as it is worked out.
  if (type == SORT_KEY_DECIMAL && IsShortDecimal(n)) return EncodeShortDecimal(out, field, n);
  if (type == SORT_KEY_DECIMAL_EBCDIC) {
    const AsciiText text(field, n);
    return EncodeCheckedKeyValue(SORT_KEY_DECIMAL, out, text.bytes, n);
  }
  EncodeKeyValue(type, out, field, n);
  return IsGoodField(type, field, n);
}

size_t ReadDecimalValue(int32_t type, const uint8_t* field, size_t n, bool& negative, int& exponent,
                        uint8_t* digits) {
  assert(CanHoldBadField(type) && IsGoodField(type, field, n));
  if (type == SORT_KEY_DECIMAL_EBCDIC) {
    const AsciiText text(field, n);
    return ReadDecimalValue(SORT_KEY_DECIMAL, text.bytes, n, negative, exponent, digits);
  }
  DecimalNumber number;
  if (type == SORT_KEY_DECIMAL) {
    ScanDecimal(field, n, number,
                [&](size_t k, unsigned d) { digits[k] = static_cast<uint8_t>(d); });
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
    for (size_t i = first; i < count; ++i) digits[number.count++] = all[i];
    while (number.count > 0 && digits[number.count - 1] == 0) --number.count;
    if (number.count == 0) number.negative = false;
  }
  negative = number.negative;
  exponent = number.exponent;
  return number.count;
}

namespace {

// The magnitude of a packed or zoned field in Number (wide enough for its digits), or
// false for a field that is no value; `negative` from its sign.
template <class Number>
bool ReadPackedMagnitude(const uint8_t* field, size_t n, Number& magnitude, bool& negative) {
  Number number = 0;
  unsigned bad = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const unsigned high = field[i] >> 4;
    const unsigned low = field[i] & 0xFu;
    bad |= static_cast<unsigned>(high > 9) | static_cast<unsigned>(low > 9);
    number = number * 100 + high * 10 + low;
  }
  const unsigned last = field[n - 1];
  if (bad != 0 || (last >> 4) > 9 || (last & 0xFu) < 0xA) return false;
  magnitude = number * 10 + (last >> 4);
  negative = NegativePackedSign(last & 0xFu);
  return true;
}

template <class Number>
bool ReadZonedMagnitude(const uint8_t* field, size_t n, Number& magnitude, bool& negative) {
  Number number = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!IsZonedDigit(field[i])) return false;
    number = number * 10 + (field[i] & 0xFu);
  }
  unsigned digit = 0;
  if (!ReadZonedLast(field[n - 1], digit, negative)) return false;
  magnitude = number * 10 + digit;
  return true;
}

// ReadDecimalInteger with the magnitude worked out in Number.
template <class Number>
bool ReadDecimalIntegerIn(int32_t type, const uint8_t* field, size_t n, __int128& value) {
  Number magnitude = 0;
  bool negative = false;
  const bool good = type == SORT_KEY_PACKED ? ReadPackedMagnitude(field, n, magnitude, negative)
                                            : ReadZonedMagnitude(field, n, magnitude, negative);
  if (!good) return false;
  value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
  return true;
}

}  // namespace

bool ReadDecimalInteger(int32_t type, const uint8_t* field, size_t n, __int128& value) {
  assert(type == SORT_KEY_PACKED || type == SORT_KEY_ZONED);
  const size_t longest = type == SORT_KEY_PACKED ? SORT_MAX_PACKED_LENGTH : SORT_MAX_ZONED_LENGTH;
  if (n == 0 || n > longest) return false;
  // Up to 19 digits, the common case, in 64 bits; longer fields in 128.
  const size_t digits = type == SORT_KEY_PACKED ? 2 * n - 1 : n;
  return digits <= 19 ? ReadDecimalIntegerIn<uint64_t>(type, field, n, value)
                      : ReadDecimalIntegerIn<Wide>(type, field, n, value);
}

}  // namespace fixrec::sort

namespace fixrec::sort {

bool MoveToValueNumber(int32_t type, uint8_t* number, size_t n, bool up) {
  switch (type) {
    case SORT_KEY_FLOAT:
    case SORT_KEY_FLOAT_BE:
      return MoveToFloatNumber(number, n, up);
    case SORT_KEY_PACKED:
      return MoveToOffsetNumber(number, n, static_cast<int>(2 * n - 1), up);
    case SORT_KEY_ZONED:
      return MoveToOffsetNumber(number, n, static_cast<int>(n), up);
    case SORT_KEY_DECIMAL:
    case SORT_KEY_DECIMAL_EBCDIC:
      return MoveToDecimalNumber(number, n, up);
    default:
      return true;  // every number is a value's
  }
}

void DecodeKeyValue(int32_t type, uint8_t* field, const uint8_t* number, size_t n) {
  assert(LayoutOf(type) == KeyLayout::Encoded && KeyLengthFits(type, static_cast<int32_t>(n)));
  switch (type) {
    case SORT_KEY_FLOAT:
      return DecodeFloat(field, number, n, false);
    case SORT_KEY_FLOAT_BE:
      return DecodeFloat(field, number, n, true);
    case SORT_KEY_PACKED:
      return DecodePacked(field, number, n);
    case SORT_KEY_ZONED:
      return DecodeZoned(field, number, n);
    case SORT_KEY_DECIMAL:
      return DecodeDecimal(field, number, n);
    case SORT_KEY_DECIMAL_EBCDIC:
      DecodeDecimal(field, number, n);
      return AsciiNumericTextToEbcdic(field, n);
    default:
      return DecodeTime(field, number);
  }
}

}  // namespace fixrec::sort
