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
// standing for byte i, and each byte's digit (0 for bytes that are no digit) as the
// half-bytes of one word, byte i's the (i+1)-th from the top.
struct ShortText {
  uint64_t digitWord = 0;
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
  // Bytes 2i and 2i+1 into byte i as its high and low half (at most 0x99, so the pack
  // does not saturate), then the first byte on top.
  const __m128i pairs = _mm_or_si128(
      _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4), _mm_srli_epi16(values, 8));
  t.digitWord = __builtin_bswap64(
      static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(pairs, _mm_setzero_si128()))));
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
      t.digitWord |= uint64_t{byte - unsigned{'0'}} << (60 - 4 * i);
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
  uint64_t word = t.digitWord;
  // The point's place, or the place after the last digit: the digits before it are the
  // whole part. Digits after the point move up one place to close the gap.
  int point;
  if (t.points != 0) {
    point = std::countr_zero(t.points);
    const uint64_t before = point == 0 ? 0 : ~uint64_t{0} << (64 - 4 * point);
    word = (word & before) | ((word << 4) & ~before);
  } else {
    point = 32 - std::countl_zero(t.digits);
  }
  if (word == 0) return false;
  const int first = std::countl_zero(word) / 4;  // leading zeros, blanks and sign
  digits = word << (4 * first);
  negative = t.minus != 0;
  exponent = point - first;
  return true;
}

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_SHORT_DECIMAL_TEXT_H
