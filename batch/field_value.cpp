/*
 * Reads numeric fields out of record bytes, compares them and writes results back. Binary and
 * float fields pass through LoadUnsigned and StoreUnsigned, which settle byte order, so the code
 * around them works on plain numbers or bit patterns. Decoding of packed and zoned digits and
 * exact comparison are left to the sort library's key model. The binary, packed and float writers
 * test the fit before they touch the destination, whereas AddBinary fills its sum first and judges
 * overflow afterwards.
 */
#include "batch/field_value.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "sortlib/key_types.h"

namespace fixrec::batch {
namespace {

bool IsBigEndian(FieldFormat format) {
  return format == FieldFormat::UnsignedBe || format == FieldFormat::SignedBe ||
         format == FieldFormat::FloatBe;
}

// The field's bytes as an unsigned number, most significant first.
UInt128 LoadUnsigned(const uint8_t* bytes, size_t length, bool bigEndian) {
  UInt128 value = 0;
  // Bytes 01 02 give 0x0102 = 258 when big-endian and 0x0201 = 513 when little-endian. Beyond 16
  // bytes the leading ones would be shifted out, so callers must bound the length.
  for (size_t i = 0; i < length; ++i) value = value << 8 | bytes[bigEndian ? i : length - 1 - i];
  return value;
}

// Stores the low length bytes and drops whatever lies above them. That also shortens a two's
// complement number: -2 in two big-endian bytes becomes FF FE. Callers check the range beforehand.
void StoreUnsigned(UInt128 value, uint8_t* bytes, size_t length, bool bigEndian) {
  for (size_t i = 0; i < length; ++i) {
    bytes[bigEndian ? length - 1 - i : i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// A packed or zoned field under the key types' rules, as a signed 128-bit integer (its
// at most 31 digits fit); nullopt when its bytes are no value.
std::optional<Int128> ReadDecimalInteger(FieldFormat format, const uint8_t* bytes, size_t length) {
  Int128 value = 0;
  if (!sort::ReadDecimalInteger(SortKeyType(format), bytes, length, value)) return std::nullopt;
  return value;
}

// Half-precision floats, by hand: no type for them in the language before C++23.
double HalfToDouble(uint16_t bits) {
  const int exponent = bits >> 10 & 0x1F;
  const int mantissa = bits & 0x3FF;
  double value;
  if (exponent == 0) {
    // Subnormals have no implied leading bit and count in units of 2^-24; a zero mantissa gives
    // zero here as well.
    value = std::ldexp(mantissa, -24);
  } else if (exponent == 0x1F) {
    value = mantissa == 0 ? std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
  } else {
    // 1024 restores the implied leading bit, and 25 is the exponent bias of 15 plus the 10
    // mantissa bits. For 0x3C00 this is 1024 x 2^(15-25) = 1.
    value = std::ldexp(mantissa + 1024, exponent - 25);
  }
  return (bits & 0x8000) != 0 ? -value : value;
}

// The half-precision bits nearest to value (ties to even); an infinity or NaN as one;
// false when a finite value rounds past the largest half.
bool DoubleToHalf(double value, uint16_t& bits) {
  const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  if (std::isnan(value)) {
    bits = 0x7E00;
    return true;
  }
  if (std::isinf(value)) {
    bits = static_cast<uint16_t>(sign | 0x7C00);
    return true;
  }
  const double magnitude = std::fabs(value);
  // 65520 is halfway between 65504 and 65536, and ties to even would take it up, so the bound
  // itself is refused too.
  if (magnitude >= 65520.0) return false;  // rounds past the largest half, 65504
  int exponent = 0;
  std::frexp(magnitude, &exponent);            // magnitude = m x 2^exponent, m in [0.5, 1)
  if (magnitude == 0 || exponent - 1 < -14) {  // zero or subnormal: units of 2^-24
    // A magnitude that rounds up to 1024 units yields 0x0400, which is exactly the smallest normal
    // half, so the carry needs no special case.
    bits = static_cast<uint16_t>(sign |
                                 static_cast<uint16_t>(std::nearbyint(std::ldexp(magnitude, 24))));
    return true;
  }
  int biased = exponent - 1 + 15;
  // Scales the magnitude so that its 11 significant bits form a whole number. For 1.5 this gives
  // 1536 with a biased exponent of 15, and the bits become 0x3C00 + 512 = 0x3E00.
  double significand = std::nearbyint(std::ldexp(magnitude, 10 - (exponent - 1)));  // 1024..2048
  // Rounding reached the next power of two, so the same value is expressed as 1024 with an
  // exponent one higher.
  if (significand == 2048) {
    significand = 1024;
    ++biased;
  }
  if (biased >= 0x1F) return false;
  bits = static_cast<uint16_t>(sign | biased << 10 | (static_cast<int>(significand) - 1024));
  return true;
}

}  // namespace

FieldNumber FieldNumber::FromInteger(Int128 value) {
  FieldNumber number;
  uint8_t digits[40];
  // The magnitude is formed by unsigned subtraction because negating the lowest Int128, -2^127,
  // would overflow.
  number.value = sort::WholeKeyValue(
      value < 0, value < 0 ? UInt128(0) - UInt128(value) : UInt128(value), digits);
  number.digits.assign(reinterpret_cast<const char*>(digits), number.value.count);
  return number;
}

std::optional<Int128> ReadInteger(FieldFormat format, const uint8_t* bytes, size_t length) {
  switch (format) {
    case FieldFormat::UnsignedBe:
    case FieldFormat::UnsignedLe:
      // 15 bytes are 120 bits and stay positive in an Int128; a 16th byte could reach its sign
      // bit.
      if (length > 15) return std::nullopt;
      return static_cast<Int128>(LoadUnsigned(bytes, length, IsBigEndian(format)));
    case FieldFormat::SignedBe:
    case FieldFormat::SignedLe: {
      if (length > 16) return std::nullopt;
      UInt128 raw = LoadUnsigned(bytes, length, IsBigEndian(format));
      const unsigned bits = static_cast<unsigned>(length * 8);
      // For a one-byte 0xFE the top bit is set, so ones are filled in above bit 7 and the result
      // is -2. A 16-byte field already fills the type, and shifting by 128 bits would be
      // undefined.
      if (bits < 128 && (raw >> (bits - 1)) != 0) raw |= ~UInt128(0) << bits;  // sign-extend
      return static_cast<Int128>(raw);
    }
    case FieldFormat::Packed:
    case FieldFormat::Zoned:
      return ReadDecimalInteger(format, bytes, length);
    default:
      return std::nullopt;
  }
}

bool ReadNumber(FieldFormat format, const uint8_t* bytes, size_t length, FieldNumber& number) {
  const int32_t type = SortKeyType(format);
  // The library states how much room the digits may need; only the count it reports is kept.
  std::string buffer(sort::KeyValueBufferSize(type, length), '\0');
  auto* digits = reinterpret_cast<uint8_t*>(buffer.data());
  if (!sort::ReadKeyValue(type, bytes, length, digits, number.value)) return false;
  number.digits.assign(buffer, 0, number.value.count);
  return true;
}

int CompareNumbers(const FieldNumber& a, const FieldNumber& b) {
  return sort::CompareExactValues(a.value, reinterpret_cast<const uint8_t*>(a.digits.data()),
                                  b.value, reinterpret_cast<const uint8_t*>(b.digits.data()));
}

bool WriteInteger(FieldFormat format, Int128 value, uint8_t* bytes, size_t length) {
  const bool negative = value < 0;
  UInt128 magnitude = negative ? UInt128(0) - UInt128(value) : UInt128(value);
  switch (format) {
    case FieldFormat::UnsignedBe:
    case FieldFormat::UnsignedLe:
      // The length test comes first because a shift by 128 bits is undefined; 16 bytes hold every
      // magnitude.
      if (negative || (length < 16 && magnitude >> (length * 8) != 0)) return false;
      StoreUnsigned(magnitude, bytes, length, IsBigEndian(format));
      return true;
    case FieldFormat::SignedBe:
    case FieldFormat::SignedLe: {
      if (length < 16) {
        // For one byte the limit is 128, which admits -128 to 127.
        const Int128 limit = Int128(1) << (length * 8 - 1);
        if (value >= limit || value < -limit) return false;
      }
      StoreUnsigned(static_cast<UInt128>(value), bytes, length, IsBigEndian(format));
      return true;
    }
    case FieldFormat::Packed: {
      // Digits are built here so that a value that does not fit leaves the field untouched. The
      // length must be 1 to 16.
      uint8_t out[16];
      out[length - 1] = negative ? 0x0D : 0x0C;
      // Nibble 0 is the sign. For -123 in two bytes, 3 joins the sign as 3D, 2 starts the next
      // byte and 1 completes it: 12 3D. Even nibbles assign the whole byte, so out needs no
      // clearing.
      for (size_t nibble = 1; nibble < 2 * length; ++nibble) {  // from the last digit up
        const unsigned digit = TakeLastDigit(magnitude);
        const size_t byte = length - 1 - nibble / 2;
        out[byte] = static_cast<uint8_t>(nibble % 2 == 1 ? (out[byte] | digit << 4) : digit);
      }
      // Digits left over mean that the number is longer than the field.
      if (magnitude != 0) return false;
      std::memcpy(bytes, out, length);
      return true;
    }
    case FieldFormat::Zoned:
      return WriteZoned(sort::ZonedForm(), value, bytes, length);
    default:
      return false;
  }
}

bool WriteZoned(const sort::ZonedForm& form, Int128 value, uint8_t* bytes, size_t length) {
  const bool negative = value < 0;
  return sort::WriteZoned(form, negative, negative ? UInt128(0) - UInt128(value) : UInt128(value),
                          bytes, length);
}

double ReadFloat(FieldFormat format, const uint8_t* bytes, size_t length) {
  const UInt128 raw = LoadUnsigned(bytes, length, IsBigEndian(format));
  if (length == 2) return HalfToDouble(static_cast<uint16_t>(raw));
  if (length == 4) {
    const auto bits = static_cast<uint32_t>(raw);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  // Any length other than 2 or 4 is read as 8 bytes.
  const auto bits = static_cast<uint64_t>(raw);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

bool WriteFloat(FieldFormat format, double value, uint8_t* bytes, size_t length) {
  if (length == 2) {
    uint16_t bits = 0;
    if (!DoubleToHalf(value, bits)) return false;
    StoreUnsigned(bits, bytes, 2, IsBigEndian(format));
    return true;
  }
  if (length == 4) {
    // From half an ulp above the largest float, a finite value rounds to infinity.
    if (std::isfinite(value) && std::fabs(value) >= 0x1.ffffffp127) return false;
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    const auto narrow = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &narrow, 4);
    StoreUnsigned(bits, bytes, 4, IsBigEndian(format));
    return true;
  }
  // A double needs no range test at its own width; only a NaN is brought to the one form.
  if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  StoreUnsigned(bits, bytes, 8, IsBigEndian(format));
  return true;
}

// Adds byte by byte with a carry, so the length is not bound to any integer type. For signed
// formats sum must be separate storage, because the top bytes of a and b are read again after the
// loop.
bool AddBinary(FieldFormat format, const uint8_t* a, const uint8_t* b, uint8_t* sum,
               size_t length) {
  const bool bigEndian = IsBigEndian(format);
  unsigned carry = 0;
  for (size_t k = 0; k < length; ++k) {  // from the least significant byte
    const size_t i = bigEndian ? length - 1 - k : k;
    const unsigned total = unsigned{a[i]} + b[i] + carry;
    sum[i] = static_cast<uint8_t>(total);
    carry = total >> 8;
  }
  // For unsigned fields a carry out of the top byte is the overflow.
  if (format == FieldFormat::UnsignedBe || format == FieldFormat::UnsignedLe) return carry == 0;
  const size_t top = bigEndian ? 0 : length - 1;
  const bool aNegative = (a[top] & 0x80) != 0;
  // Signed addition overflows only when both operands have the same sign and the sum has the
  // other: 0x7F + 0x01 gives 0x80, which is refused.
  return aNegative != ((b[top] & 0x80) != 0) || aNegative == ((sum[top] & 0x80) != 0);
}

}  // namespace fixrec::batch
