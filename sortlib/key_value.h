// The exact value of a numeric field in the key order, for callers that compare fields of
// different types or lengths, or a field with a constant (the batch step's conditions),
// where two normalized keys cannot be set side by side. The order is the one the key types
// sort by: -infinity below every number, +infinity above, then the values that sort last
// (every NaN, the most negative time), all equal to one another; -0 equals +0. Not
// installed. Nothing here allocates: the caller hands in the digit buffer.
#ifndef FIXREC_SORTLIB_KEY_VALUE_H
#define FIXREC_SORTLIB_KEY_VALUE_H

#include <cstddef>
#include <cstdint>

namespace fixrec::sort {

// Where a value stands among the others, before its digits are looked at.
enum class ValueClass : int8_t {
  MinusInfinity = 0,
  Finite = 1,
  PlusInfinity = 2,
  Last = 3,  // NaN, the most negative time: above every other value, equal to each other
};

// A value read by ReadKeyValue: for a finite one, the sign and the decimal digits
// d1d2...dcount (values 0 .. 9, none for zero, no zero at either end) of
// 0.d1d2... x 10^exponent. The digits lie in the buffer the reader was given.
struct KeyValue {
  ValueClass rank = ValueClass::Finite;
  bool negative = false;  // never set for zero
  int exponent = 0;
  size_t count = 0;
};

// The bytes of digit buffer that ReadKeyValue needs for a field of the type and length n.
size_t KeyValueBufferSize(int32_t type, size_t n);

// Reads the n bytes of a field of a numeric type (every type but characters; n a length
// the type can have) as its exact value; its digits go to the start of `buffer`
// (KeyValueBufferSize bytes, also used as scratch). Returns false, `value` unspecified,
// for a character type and for a field that holds no value of its type (IsGoodField).
bool ReadKeyValue(int32_t type, const uint8_t* field, size_t n, uint8_t* buffer, KeyValue& value);

// The value of a whole number: its sign and magnitude, the digits written to `buffer`
// (40 bytes at least).
KeyValue WholeKeyValue(bool negative, unsigned __int128 magnitude, uint8_t* buffer);

// Negative, 0 or positive as a (digits aDigits) stands before, with or after b in the key
// order, exactly by value.
int CompareExactValues(const KeyValue& a, const uint8_t* aDigits, const KeyValue& b,
                       const uint8_t* bDigits);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_KEY_VALUE_H
