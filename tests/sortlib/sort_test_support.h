// Helpers shared by the sort library tests: random tables, an independent reference
// comparison, and oracles for sorted order and for following records.
#ifndef FIXREC_TESTS_SORTLIB_SORT_TEST_SUPPORT_H
#define FIXREC_TESTS_SORTLIB_SORT_TEST_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::test {

using Table = std::vector<uint8_t>;

template <class T>
int Sign(const T& x, const T& y) {
  return (x > y) - (x < y);
}

// ---- Values of the decoded key types, read the way a user of the format would ----
// A decimal number as sign, integer digits without leading zeros and fraction digits
// without trailing zeros; zero has no digits and no sign.
struct DecimalValue {
  bool negative = false;
  std::string integer, fraction;
};
inline int CompareMagnitudes(const DecimalValue& x, const DecimalValue& y) {
  if (x.integer.size() != y.integer.size()) return Sign(x.integer.size(), y.integer.size());
  if (const int r = x.integer.compare(y.integer); r != 0) return r > 0 ? 1 : -1;
  const int r = x.fraction.compare(y.fraction);  // a prefix is the smaller fraction
  return Sign(r, 0);
}
inline int CompareDecimals(const DecimalValue& x, const DecimalValue& y) {
  const bool xZero = x.integer.empty() && x.fraction.empty();
  const bool yZero = y.integer.empty() && y.fraction.empty();
  const int sx = xZero ? 0 : (x.negative ? -1 : 1);
  const int sy = yZero ? 0 : (y.negative ? -1 : 1);
  if (sx != sy) return Sign(sx, sy);
  const int r = CompareMagnitudes(x, y);
  return sx < 0 ? -r : r;
}
inline DecimalValue MakeDecimal(bool negative, std::string integer, std::string fraction) {
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return {negative, integer, fraction};
}
// Packed: digits two to a byte, the last half-byte the sign (B and D negative).
inline DecimalValue PackedValue(const uint8_t* f, int n) {
  std::string digits;
  for (int i = 0; i < n; ++i) {
    digits += static_cast<char>('0' + (f[i] >> 4));
    if (i + 1 < n) digits += static_cast<char>('0' + (f[i] & 15));
  }
  const int sign = f[n - 1] & 15;
  return MakeDecimal(sign == 0xB || sign == 0xD, digits, "");
}
// Zoned: a digit a byte; the last byte's zone or letter gives the sign.
inline DecimalValue ZonedValue(const uint8_t* f, int n) {
  std::string digits;
  for (int i = 0; i + 1 < n; ++i) digits += static_cast<char>('0' + (f[i] & 15));
  const uint8_t last = f[n - 1];
  bool negative;
  int digit;
  if (last == '{' || last == '}') {
    negative = last == '}';
    digit = 0;
  } else if (last >= 'A' && last <= 'I') {
    negative = false;
    digit = last - 'A' + 1;
  } else if (last >= 'J' && last <= 'R') {
    negative = true;
    digit = last - 'J' + 1;
  } else {
    negative = (last >> 4) == 0x7 || (last >> 4) == 0xD;
    digit = last & 15;
  }
  return MakeDecimal(negative, digits + static_cast<char>('0' + digit), "");
}
// Decimal text (taken as valid): blanks and signs dropped, split at the point.
// The ASCII character of an EBCDIC byte of numeric text (digits 0xF0-0xF9, blank 0x40,
// '+' 0x4E, '-' 0x60, '.' 0x4B), or 0x01 for any other byte, which no numeric text holds.
inline uint8_t AsciiOfEbcdicNumeric(uint8_t c) {
  if (c >= 0xF0 && c <= 0xF9) return static_cast<uint8_t>('0' + c - 0xF0);
  switch (c) {
    case 0x40:
      return ' ';
    case 0x4E:
      return '+';
    case 0x60:
      return '-';
    case 0x4B:
      return '.';
    default:
      return 0x01;
  }
}

inline DecimalValue TextValue(const uint8_t* f, int n) {
  std::string integer, fraction;
  bool negative = false, point = false;
  for (int i = 0; i < n; ++i) {
    const char c = static_cast<char>(f[i]);
    if (c == '-') negative = true;
    if (c == '.') point = true;
    if (c >= '0' && c <= '9') (point ? fraction : integer) += c;
  }
  return MakeDecimal(negative, integer, fraction);
}
// IEEE 754 of 2, 4 or 8 bytes as a double (binary16 worked out from its fields).
inline double FloatValue(const uint8_t* f, int n, bool bigEndian) {
  uint8_t b[8];
  for (int i = 0; i < n; ++i) b[i] = bigEndian ? f[n - 1 - i] : f[i];
  if (n == 8) {
    double d;
    std::memcpy(&d, b, 8);
    return d;
  }
  if (n == 4) {
    float x;
    std::memcpy(&x, b, 4);
    return x;
  }
  const int bits = b[0] | b[1] << 8;
  const int exponent = (bits >> 10) & 31;
  const int mantissa = bits & 1023;
  double v;
  if (exponent == 31) {
    v = mantissa != 0 ? std::nan("") : HUGE_VAL;
  } else if (exponent == 0) {
    v = std::ldexp(mantissa, -24);
  } else {
    v = std::ldexp(mantissa + 1024, exponent - 25);
  }
  return (bits & 0x8000) ? -v : v;
}
inline int CompareFloats(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return Sign(std::isnan(x), std::isnan(y));
  return Sign(x, y);
}
// Time: a signed 64-bit count whose most negative value sorts last.
inline int CompareTimes(const uint8_t* a, const uint8_t* b) {
  int64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  const bool xLast = x == INT64_MIN;
  const bool yLast = y == INT64_MIN;
  if (xLast || yLast) return Sign(xLast, yLast);
  return Sign(x, y);
}

// +1 when the key's value in a is greater, -1 smaller, 0 equal, for the types that are
// decoded to their values (not the three byte types).
inline int ReferenceCompareValues(int32_t type, const uint8_t* x, const uint8_t* y, int n) {
  switch (type) {
    case SORT_KEY_UNSIGNED_BE:
    case SORT_KEY_SIGNED_BE: {
      int r = type == SORT_KEY_SIGNED_BE
                  ? Sign<int>(static_cast<int8_t>(x[0]), static_cast<int8_t>(y[0]))
                  : Sign(x[0], y[0]);
      for (int k = 1; k < n && r == 0; ++k) r = Sign(x[k], y[k]);
      return r;
    }
    case SORT_KEY_FLOAT:
    case SORT_KEY_FLOAT_BE: {
      const bool be = type == SORT_KEY_FLOAT_BE;
      return CompareFloats(FloatValue(x, n, be), FloatValue(y, n, be));
    }
    case SORT_KEY_PACKED:
      return CompareDecimals(PackedValue(x, n), PackedValue(y, n));
    case SORT_KEY_ZONED:
      return CompareDecimals(ZonedValue(x, n), ZonedValue(y, n));
    case SORT_KEY_DECIMAL:
      return CompareDecimals(TextValue(x, n), TextValue(y, n));
    case SORT_KEY_DECIMAL_EBCDIC: {
      std::vector<uint8_t> a(x, x + n), b(y, y + n);
      for (std::vector<uint8_t>* text : {&a, &b}) {
        for (uint8_t& c : *text) c = AsciiOfEbcdicNumeric(c);
      }
      return CompareDecimals(TextValue(a.data(), n), TextValue(b.data(), n));
    }
    default:
      return CompareTimes(x, y);
  }
}

// Reference comparison written from the definition of sorted order, independent of the
// library: integers are rebuilt from their bytes most significant first, the other types
// decoded to their values.
inline int ReferenceCompareKey(const SortKey& key, const uint8_t* a, const uint8_t* b) {
  const uint8_t* x = a + key.position;
  const uint8_t* y = b + key.position;
  int r = 0;
  if (key.type > SORT_KEY_CHARACTERS) {
    r = ReferenceCompareValues(key.type, x, y, key.length);
  } else if (key.type == SORT_KEY_CHARACTERS) {
    for (int k = 0; k < key.length && r == 0; ++k) r = (x[k] > y[k]) - (x[k] < y[k]);
  } else {
    const int top = key.length - 1;
    if (key.type == SORT_KEY_SIGNED) {
      const int sx = static_cast<int8_t>(x[top]);
      const int sy = static_cast<int8_t>(y[top]);
      r = (sx > sy) - (sx < sy);
    } else {
      r = (x[top] > y[top]) - (x[top] < y[top]);
    }
    for (int k = top - 1; k >= 0 && r == 0; --k) r = (x[k] > y[k]) - (x[k] < y[k]);
  }
  return key.direction == SORT_DESCENDING ? -r : r;
}

// memcmp's sign: -1 when a belongs before b, +1 after, 0 equal keys.
inline int ReferenceCompare(const std::vector<SortKey>& keys, const uint8_t* a, const uint8_t* b) {
  for (const SortKey& key : keys) {
    if (const int r = ReferenceCompareKey(key, a, b); r != 0) return r;
  }
  return 0;
}

inline Table RandomTable(std::mt19937& random, size_t recordLength, size_t recordCount,
                         int distinctBytes = 256) {
  Table table(recordLength * recordCount);
  std::uniform_int_distribution<int> byte(0, distinctBytes - 1);
  for (auto& b : table) b = static_cast<uint8_t>(byte(random));
  return table;
}

// Indices of the records in the order a stable sort under the keys gives.
inline std::vector<int32_t> StableOrder(const Table& table, size_t recordLength,
                                        const std::vector<SortKey>& keys) {
  std::vector<int32_t> order(table.size() / recordLength);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return ReferenceCompare(keys, &table[a * recordLength], &table[b * recordLength]) < 0;
  });
  return order;
}

inline Table Permute(const Table& table, size_t recordLength, const std::vector<int32_t>& order) {
  Table out(table.size());
  for (size_t p = 0; p < order.size(); ++p) {
    std::memcpy(&out[p * recordLength], &table[order[p] * recordLength], recordLength);
  }
  return out;
}

inline bool InOrder(const Table& table, size_t recordLength, const std::vector<SortKey>& keys) {
  for (size_t i = 0; i + 1 < table.size() / recordLength; ++i) {
    if (ReferenceCompare(keys, &table[i * recordLength], &table[(i + 1) * recordLength]) > 0) {
      return false;
    }
  }
  return true;
}

inline std::vector<std::string> Records(const Table& table, size_t recordLength) {
  std::vector<std::string> records;
  for (size_t i = 0; i < table.size(); i += recordLength) {
    records.emplace_back(reinterpret_cast<const char*>(&table[i]), recordLength);
  }
  return records;
}

inline bool SameRecords(const Table& a, const Table& b, size_t recordLength) {
  auto x = Records(a, recordLength);
  auto y = Records(b, recordLength);
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// Stamps each record's index into its last four bytes (outside every key used with it),
// so a test can tell where each record went.
inline void StampIndices(Table& table, size_t recordLength) {
  for (uint32_t i = 0; i < table.size() / recordLength; ++i) {
    std::memcpy(&table[(i + 1) * recordLength - 4], &i, 4);
  }
}
inline uint32_t StampAt(const Table& table, size_t recordLength, size_t index) {
  uint32_t v;
  std::memcpy(&v, &table[(index + 1) * recordLength - 4], 4);
  return v;
}

}  // namespace fixrec::test

#endif  // FIXREC_TESTS_SORTLIB_SORT_TEST_SUPPORT_H
