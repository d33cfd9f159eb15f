// The values of numeric fields: reading them from a record's bytes, comparing them, and
// writing a sum back in the field's own format. One home for every numeric format's
// rules of validity, so that conditions and sums refuse exactly the same bytes.
#ifndef FIXREC_BATCH_FIELD_VALUE_H
#define FIXREC_BATCH_FIELD_VALUE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "batch/field_format.h"
#include "sortlib/key_types.h"
#include "sortlib/key_value.h"

namespace fixrec::batch {

using Int128 = __int128;

// A number held with its digits: a field's value or a constant's, as the sort library's
// key model reads and orders it (sortlib/key_value.h).
struct FieldNumber {
  sort::KeyValue value;
  std::string digits;  // value.count of them, 0 .. 9

  static FieldNumber FromInteger(Int128 value);
};

// Reads the field of `length` bytes at `bytes` (length checked with CheckValueLength) as a
// number. Returns false when the bytes are no valid value of the format under the key
// types' rules (a packed digit above 9, a bad sign, a stray character in decimal text);
// `number` is then unspecified. A NaN is a value, ordered above every number.
// Characters are not numbers: always false.
bool ReadNumber(FieldFormat format, const uint8_t* bytes, size_t length, FieldNumber& number);

// Negative, 0 or positive as a stands before, with or after b in the key model's order
// (sort::CompareExactValues): exactly by value, NaN above +infinity.
int CompareNumbers(const FieldNumber& a, const FieldNumber& b);

// Reads an integer field exactly as a signed 128-bit number: binary of up to 15 bytes
// (16 signed), packed, zoned; nullopt when its bytes are not valid or it is longer. Not
// for floats, characters or decimal text.
std::optional<Int128> ReadInteger(FieldFormat format, const uint8_t* bytes, size_t length);

// Writes value into an integer field of `length` bytes in its format: packed with sign C
// or D, zoned with ASCII digits and a last byte of 0x70-0x79 when negative, binary as
// two's complement (or unsigned). Returns false, writing nothing, when the value does not
// fit the field.
bool WriteInteger(FieldFormat format, Int128 value, uint8_t* bytes, size_t length);

// Writes value into a zoned field of `length` bytes in the given form (its digit zone and
// sign style, see sort::ZonedFormOf). Returns false, writing nothing, when it does not fit.
bool WriteZoned(const sort::ZonedForm& form, Int128 value, uint8_t* bytes, size_t length);

// Adds two binary integer fields of `length` bytes (any length) into `sum`, in two's
// complement (or unsigned) of the format's byte order. Returns false when the total does
// not fit the field; `sum` is then unspecified.
bool AddBinary(FieldFormat format, const uint8_t* a, const uint8_t* b, uint8_t* sum, size_t length);

// Reads a float field (2, 4 or 8 bytes, either byte order).
double ReadFloat(FieldFormat format, const uint8_t* bytes, size_t length);

// Writes a float field, rounded to its width. An infinity or a NaN is written as one (a
// positive quiet NaN). Returns false, writing nothing, when a finite value rounds past the
// largest finite number of the width (a sum that overflowed).
bool WriteFloat(FieldFormat format, double value, uint8_t* bytes, size_t length);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_FIELD_VALUE_H
