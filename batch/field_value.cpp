#include "batch/field_value.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace fixrec::batch {
namespace {

using UInt128 = unsigned __int128;

constexpr uint64_t FractionGroupScale = 1000000000000000000ull;  // 10^18

bool IsBigEndian(FieldFormat format) {
  return format == FieldFormat::UnsignedBe || format == FieldFormat::SignedBe ||
         format == FieldFormat::FloatBe;
}

// The field's bytes as an unsigned number, most significant first.
UInt128 LoadUnsigned(const uint8_t* bytes, size_t length, bool bigEndian) {
  UInt128 value = 0;
  for (size_t i = 0; i < length; ++i) value = value << 8 | bytes[bigEndian ? i : length - 1 - i];
  return value;
}

void StoreUnsigned(UInt128 value, uint8_t* bytes, size_t length, bool bigEndian) {
  for (size_t i = 0; i < length; ++i) {
    bytes[bigEndian ? length - 1 - i : i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

std::optional<Int128> ReadPacked(const uint8_t* bytes, size_t length) {
  Int128 value = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned high = bytes[i] >> 4;
    const unsigned low = bytes[i] & 0xF;
    if (high > 9) return std::nullopt;
    value = value * 10 + high;
    if (i + 1 < length) {
      if (low > 9) return std::nullopt;
      value = value * 10 + low;
    } else {
      if (low < 0xA) return std::nullopt;
      if (low == 0xB || low == 0xD) value = -value;
    }
  }
  return value;
}

// The digit and sign of a zoned field's last byte; false when it is neither.
bool ZonedLastByte(uint8_t byte, unsigned& digit, bool& negative) {
  const unsigned zone = byte >> 4;
  const unsigned low = byte & 0xF;
  if ((zone == 0x3 || zone == 0xF || zone == 0xC) && low <= 9) {
    digit = low;
    negative = false;
  } else if ((zone == 0x7 || zone == 0xD) && low <= 9) {
    digit = low;
    negative = true;
  } else if (byte == '{' || byte == '}') {
    digit = 0;
    negative = byte == '}';
  } else if (byte >= 'A' && byte <= 'I') {
    digit = byte - 'A' + 1u;
    negative = false;
  } else if (byte >= 'J' && byte <= 'R') {
    digit = byte - 'J' + 1u;
    negative = true;
  } else {
    return false;
  }
  return true;
}

std::optional<Int128> ReadZoned(const uint8_t* bytes, size_t length) {
  Int128 value = 0;
  for (size_t i = 0; i + 1 < length; ++i) {
    const unsigned zone = bytes[i] >> 4;
    const unsigned low = bytes[i] & 0xF;
    if ((zone != 0x3 && zone != 0xF) || low > 9) return std::nullopt;
    value = value * 10 + low;
  }
  unsigned digit;
  bool negative;
  if (!ZonedLastByte(bytes[length - 1], digit, negative)) return std::nullopt;
  value = value * 10 + digit;
  return negative ? -value : value;
}

// Decimal text: blanks, a sign touching the digits before or after them, digits with at
// most one point, blanks. All blanks read as zero.
bool ReadDecimalText(const uint8_t* bytes, size_t length, FieldNumber& number) {
  size_t begin = 0;
  size_t end = length;
  while (begin < end && bytes[begin] == ' ') ++begin;
  while (end > begin && bytes[end - 1] == ' ') --end;
  number = FieldNumber();
  if (begin == end) return true;
  bool negative = false;
  if (bytes[begin] == '+' || bytes[begin] == '-') {
    negative = bytes[begin++] == '-';
  } else if (bytes[end - 1] == '+' || bytes[end - 1] == '-') {
    negative = bytes[--end] == '-';
  }
  bool point = false;
  size_t digits = 0;
  size_t fractionDigits = 0;
  for (size_t i = begin; i < end; ++i) {
    const uint8_t c = bytes[i];
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (!point) {
        number.whole = number.whole * 10 + (c - '0');
      } else if (fractionDigits < 36) {
        uint64_t& group = number.fraction[fractionDigits / 18];
        group = group * 10 + (c - '0');
        ++fractionDigits;
      }
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // Scale each fraction group to 18 digits so that groups compare as numbers.
  for (size_t g = 0; g < 2; ++g) {
    const size_t inGroup =
        fractionDigits > g * 18 ? std::min<size_t>(fractionDigits - g * 18, 18) : 0;
    for (size_t i = inGroup; i < 18; ++i) number.fraction[g] *= 10;
  }
  const bool zero = number.whole == 0 && number.fraction[0] == 0 && number.fraction[1] == 0;
  number.negative = negative && !zero;
  return true;
}

int CompareMagnitudes(const FieldNumber& a, const FieldNumber& b) {
  if (a.whole != b.whole) return a.whole < b.whole ? -1 : 1;
  for (size_t g = 0; g < 2; ++g) {
    if (a.fraction[g] != b.fraction[g]) return a.fraction[g] < b.fraction[g] ? -1 : 1;
  }
  return 0;
}

long double AsLongDouble(const FieldNumber& n) {
  if (n.isFloat) return n.floating;
  const long double value = static_cast<long double>(n.whole) +
                            static_cast<long double>(n.fraction[0]) / FractionGroupScale;
  return n.negative ? -value : value;
}

}  // namespace

FieldNumber FieldNumber::FromInteger(Int128 value) {
  FieldNumber number;
  number.negative = value < 0;
  number.whole = value < 0 ? UInt128(0) - UInt128(value) : UInt128(value);
  return number;
}

std::optional<Int128> ReadInteger(FieldFormat format, const uint8_t* bytes, size_t length) {
  switch (format) {
    case FieldFormat::UnsignedBe:
    case FieldFormat::UnsignedLe:
      return static_cast<Int128>(LoadUnsigned(bytes, length, IsBigEndian(format)));
    case FieldFormat::SignedBe:
    case FieldFormat::SignedLe: {
      UInt128 raw = LoadUnsigned(bytes, length, IsBigEndian(format));
      const unsigned bits = static_cast<unsigned>(length * 8);
      if (bits < 128 && (raw >> (bits - 1)) != 0) raw |= ~UInt128(0) << bits;  // sign-extend
      return static_cast<Int128>(raw);
    }
    case FieldFormat::Packed:
      return ReadPacked(bytes, length);
    case FieldFormat::Zoned:
      return ReadZoned(bytes, length);
    default:
      return std::nullopt;
  }
}

bool ReadNumber(FieldFormat format, const uint8_t* bytes, size_t length, FieldNumber& number) {
  switch (format) {
    case FieldFormat::Characters:
      return false;
    case FieldFormat::Float:
    case FieldFormat::FloatBe:
      number = FieldNumber();
      number.isFloat = true;
      number.floating = ReadFloat(format, bytes, length);
      return !std::isnan(number.floating);
    case FieldFormat::DecimalText:
      return ReadDecimalText(bytes, length, number);
    default: {
      const auto value = ReadInteger(format, bytes, length);
      if (!value) return false;
      number = FieldNumber::FromInteger(*value);
      return true;
    }
  }
}

int CompareNumbers(const FieldNumber& a, const FieldNumber& b) {
  if (a.isFloat || b.isFloat) {
    const long double x = AsLongDouble(a);
    const long double y = AsLongDouble(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  const int magnitude = CompareMagnitudes(a, b);
  return a.negative ? -magnitude : magnitude;
}

bool WriteInteger(FieldFormat format, Int128 value, uint8_t* bytes, size_t length) {
  const bool negative = value < 0;
  UInt128 magnitude = negative ? UInt128(0) - UInt128(value) : UInt128(value);
  switch (format) {
    case FieldFormat::UnsignedBe:
    case FieldFormat::UnsignedLe:
      if (negative || (length < 16 && magnitude >> (length * 8) != 0)) return false;
      StoreUnsigned(magnitude, bytes, length, IsBigEndian(format));
      return true;
    case FieldFormat::SignedBe:
    case FieldFormat::SignedLe: {
      if (length < 16) {
        const Int128 limit = Int128(1) << (length * 8 - 1);
        if (value >= limit || value < -limit) return false;
      }
      StoreUnsigned(static_cast<UInt128>(value), bytes, length, IsBigEndian(format));
      return true;
    }
    case FieldFormat::Packed: {
      uint8_t out[16];
      out[length - 1] = negative ? 0x0D : 0x0C;
      for (size_t nibble = 1; nibble < 2 * length; ++nibble) {  // from the last digit up
        const unsigned digit = static_cast<unsigned>(magnitude % 10);
        magnitude /= 10;
        const size_t byte = length - 1 - nibble / 2;
        out[byte] = static_cast<uint8_t>(nibble % 2 == 1 ? (out[byte] | digit << 4) : digit);
      }
      if (magnitude != 0) return false;
      std::memcpy(bytes, out, length);
      return true;
    }
    case FieldFormat::Zoned: {
      uint8_t out[32];
      for (size_t i = length; i-- > 0;) {
        out[i] = static_cast<uint8_t>('0' + magnitude % 10);
        magnitude /= 10;
      }
      if (magnitude != 0) return false;
      if (negative) out[length - 1] = static_cast<uint8_t>(0x70 | (out[length - 1] & 0xF));
      std::memcpy(bytes, out, length);
      return true;
    }
    default:
      return false;
  }
}

double ReadFloat(FieldFormat format, const uint8_t* bytes, size_t length) {
  const UInt128 raw = LoadUnsigned(bytes, length, IsBigEndian(format));
  if (length == 4) {
    const auto bits = static_cast<uint32_t>(raw);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  const auto bits = static_cast<uint64_t>(raw);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

bool WriteFloat(FieldFormat format, double value, uint8_t* bytes, size_t length) {
  if (length == 4) {
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
      return false;
    }
    const auto narrow = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &narrow, 4);
    StoreUnsigned(bits, bytes, 4, IsBigEndian(format));
    return true;
  }
  if (!std::isfinite(value)) return false;
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  StoreUnsigned(bits, bytes, 8, IsBigEndian(format));
  return true;
}

}  // namespace fixrec::batch
