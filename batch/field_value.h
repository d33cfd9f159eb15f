// The values of numeric fields: reading them from a record's bytes, comparing them, and
// writing a sum back in the field's own format. One home for every numeric format's
// rules of validity, so that conditions and sums refuse exactly the same bytes.
#ifndef FIXREC_BATCH_FIELD_VALUE_H_
#define FIXREC_BATCH_FIELD_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "batch/field_format.h"

namespace fixrec::batch {

using Int128 = __int128;

// A number read from a field. Integers and decimal text are exact: a sign, a whole part
// and up to 36 fraction digits (two groups of 18). Floats keep their double.
struct FieldNumber {
  bool isFloat = false;
  double floating = 0;
  bool negative = false;  // never set for zero
  unsigned __int128 whole = 0;
  uint64_t fraction[2] = {0, 0};  // digits 1-18 and 19-36 after the point

  static FieldNumber FromInteger(Int128 value);
};

// Reads the field of `length` bytes at `bytes` (length checked with CheckValueLength) as a
// number. Returns false when the bytes are no valid value of the format (a packed digit
// above 9, a bad sign, a stray character in decimal text); `number` is then unspecified.
// Characters are not numbers: always false.
bool ReadNumber(FieldFormat format, const uint8_t* bytes, size_t length, FieldNumber& number);

// Negative, 0 or positive as a is below, equal to or above b by value.
int CompareNumbers(const FieldNumber& a, const FieldNumber& b);

// Reads an integer field (binary, packed, zoned) exactly; nullopt when its bytes are not
// valid. Not for floats, characters or decimal text.
std::optional<Int128> ReadInteger(FieldFormat format, const uint8_t* bytes, size_t length);

// Writes value into an integer field of `length` bytes in its format: packed with sign C
// or D, zoned with ASCII digits and a last byte of 0x70-0x79 when negative, binary as
// two's complement (or unsigned). Returns false, writing nothing, when the value does not
// fit the field.
bool WriteInteger(FieldFormat format, Int128 value, uint8_t* bytes, size_t length);

// Reads a float field (4 or 8 bytes, either byte order).
double ReadFloat(FieldFormat format, const uint8_t* bytes, size_t length);

// Writes a float field; false, writing nothing, when the value is not finite in that
// width (the sum overflowed).
bool WriteFloat(FieldFormat format, double value, uint8_t* bytes, size_t length);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_FIELD_VALUE_H_
