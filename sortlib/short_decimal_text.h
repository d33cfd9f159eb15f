// Decimal text fields of up to 16 bytes, read all at once rather than byte by byte: the
// bytes are sorted into classes (digit, blank, point, sign) as bit masks, whose shape
// tells whether the text is a number, and the digits are moved to half-bytes with word
// operations. Such fields are the common case, and reading them this way keeps a text key
// close to the cost of an integer key. Same rules as the byte-by-byte reader in
// key_types.cpp, which longer fields take. Not installed.
#ifndef FIXREC_SORTLIB_SHORT_DECIMAL_TEXT_H
#define FIXREC_SORTLIB_SHORT_DECIMAL_TEXT_H

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/byte_loads.h"

namespace fixrec::sort {

// The longest field read this way.
constexpr size_t ShortTextLength = 16;

// A short text's 16 bytes (blanks after the field's own) by class, bit i of each mask
// standing for byte i, and each byte's digit (0 for bytes that are no digit), bytes 0-7
// and 8-15 as little-endian words.
struct ShortText {
  uint64_t valuesLow = 0;
  uint64_t valuesHigh = 0;
  uint32_t digits = 0;
  uint32_t blanks = 0;
  uint32_t points = 0;
  uint32_t signs = 0;  // '+' and '-'
  uint32_t minus = 0;  // '-'
};

// The n (1-16) bytes of a text padded with blanks, which leaves its value and whether it
// is a number as they were: trailing blanks are allowed.
inline ShortText ClassifyShortText(const uint8_t* text, size_t n) {
  constexpr uint64_t Blanks = 0x2020202020202020;
  uint64_t low;
  uint64_t high = Blanks;
  if (n >= 8) {
    low = Load64(text);
    if (n == 16) {
      high = Load64(text + 8);
    } else if (n > 8) {
      // The last eight bytes, moved down so that byte 8 of the text is the lowest.
      high = (Load64(text + n - 8) >> (8 * (16 - n))) | (Blanks << (8 * (n - 8)));
    }
  } else {
    low = LoadSmall(text, n) | (Blanks << (8 * n));
  }
  ShortText t;
#if defined(__SSE2__)
  const __m128i v = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  const auto mask = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
  // Bytes above 0x7F compare as negative, so no such byte is a digit.
  const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i values = _mm_and_si128(_mm_xor_si128(v, _mm_set1_epi8('0')), isDigit);
  t.valuesLow = static_cast<uint64_t>(_mm_cvtsi128_si64(values));
  t.valuesHigh = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(values, values)));
  t.digits = mask(isDigit);
  t.blanks = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
  t.points = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  t.minus = mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  t.signs = t.minus | mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
#else
  for (size_t i = 0; i < ShortTextLength; ++i) {
    const auto byte = static_cast<uint8_t>(i < 8 ? low >> (8 * i) : high >> (8 * (i - 8)));
    const uint32_t bit = uint32_t{1} << i;
    if (byte >= '0' && byte <= '9') {
      t.digits |= bit;
      (i < 8 ? t.valuesLow : t.valuesHigh) |= uint64_t{byte - '0'} << (8 * (i % 8));
    }
    if (byte == ' ') t.blanks |= bit;
    if (byte == '.') t.points |= bit;
    if (byte == '-') t.minus |= bit;
    if (byte == '+' || byte == '-') t.signs |= bit;
  }
#endif
  return t;
}

// Blanks, [sign] digits with at most one point [sign], blanks; one sign at most, touching
// the digits; all blanks is zero.
inline bool IsShortNumber(const ShortText& t) {
  constexpr uint32_t AllBytes = 0xFFFF;
  if ((t.digits | t.blanks | t.points | t.signs) != AllBytes) return false;
  const uint32_t core = ~t.blanks & AllBytes;  // the bytes that are not blanks
  if (core == 0) return true;
  const int first = std::countr_zero(core);
  const int last = 31 - std::countl_zero(core);
  const uint32_t run = core >> first;
  if ((run & (run + 1)) != 0) return false;  // a blank inside
  const uint32_t ends = (uint32_t{1} << first) | (uint32_t{1} << last);
  const auto atMostOne = [](uint32_t bits) { return (bits & (bits - 1)) == 0; };
  return atMostOne(t.signs) && (t.signs & ~ends) == 0 && atMostOne(t.points) && t.digits != 0;
}

// The value of a short number (IsShortNumber): its sign, the exponent e of 0.d1d2... x
// 10^e and its digits from the first that is not 0 as half-bytes, d1 the highest of the
// word. False for zero, which has neither sign nor digits.
inline bool ReadShortNumber(const ShortText& t, bool& negative, int& exponent, uint64_t& digits) {
  __extension__ typedef unsigned __int128 Wide;
  Wide value = Wide{t.valuesHigh} << 64 | t.valuesLow;
  // The point's place, or the place after the last digit: the digits before it are the
  // whole part. Digits after the point move down one place to close the gap.
  int point;
  if (t.points != 0) {
    point = std::countr_zero(t.points);
    const Wide below = (Wide{1} << (8 * point)) - 1;
    value = (value & below) | ((value >> 8) & ~below);
  } else {
    point = 32 - std::countl_zero(t.digits);
  }
  if (value == 0) return false;
  const auto low = static_cast<uint64_t>(value);
  const int first = low != 0 ? std::countr_zero(low) / 8
                             : 8 + std::countr_zero(static_cast<uint64_t>(value >> 64)) / 8;
  value >>= 8 * first;
  // Eight digit bytes to four bytes of two half-bytes each, the first digit high.
  const auto pairUp = [](uint64_t w) {
    w = ((w << 4) | (w >> 8)) & 0x00FF00FF00FF00FF;
    w = (w | (w >> 8)) & 0x0000FFFF0000FFFF;
    return (w | (w >> 16)) & 0xFFFFFFFF;
  };
  digits = __builtin_bswap64(pairUp(static_cast<uint64_t>(value)) |
                             pairUp(static_cast<uint64_t>(value >> 64)) << 32);
  negative = t.minus != 0;
  exponent = point - first;
  return true;
}

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_SHORT_DECIMAL_TEXT_H
