// What each key type is: which lengths it can have, whether a field can hold bytes that
// are no value of it, and how its bytes become its part of a normalized key. The one
// place that knows the types; the transform (normalized_key.cpp), the comparison, the
// key window and the key tail ask here. Not installed.
#ifndef FIXREC_SORTLIB_KEY_TYPES_H
#define FIXREC_SORTLIB_KEY_TYPES_H

#include <cstddef>
#include <cstdint>

#include "sortlib/sortlib.h"

namespace fixrec::sort {

// How a key's part of a normalized key (as many bytes as the key) comes from its field.
enum class KeyLayout {
  LittleEndian,  // the field's bytes, last byte most significant (uint, int)
  InOrder,       // the field's bytes, first byte most significant (char, uint-be, int-be)
  Encoded,       // computed from the whole field by EncodeKeyValue (every other type)
};

// The longest field an encoded type can have: its value is worked out in a buffer of
// this many bytes.
constexpr size_t MaxEncodedLength = SORT_MAX_DECIMAL_LENGTH;

inline bool IsKeyType(int32_t type) { return type >= 0 && type <= SORT_KEY_MAX_TYPE; }

inline KeyLayout LayoutOf(int32_t type) {
  switch (type) {
    case SORT_KEY_UNSIGNED:
    case SORT_KEY_SIGNED:
      return KeyLayout::LittleEndian;
    case SORT_KEY_CHARACTERS:
    case SORT_KEY_UNSIGNED_BE:
    case SORT_KEY_SIGNED_BE:
      return KeyLayout::InOrder;
    default:
      return KeyLayout::Encoded;
  }
}

// Two's-complement types: their most significant byte carries the sign.
inline bool HasSignBit(int32_t type) {
  return type == SORT_KEY_SIGNED || type == SORT_KEY_SIGNED_BE;
}

// The one byte map between a key's field (for an encoded type, its value's number) and the
// key's part of a normalized key, whose greater parts sort first. Part byte i, counted from
// the least significant, is field byte FieldByte(i) with the bits of Flip(i) inverted: the
// bytes reversed when the field's first byte is its most significant, every byte
// complemented when the key ascends (the greater value must sort later), and the top bit of
// the most significant byte inverted for a two's-complement type (its negative values
// below its positive ones). The map is its own inverse.
struct KeyByteMap {
  size_t length;      // the key's bytes
  bool reversed;      // the field's first byte is its most significant
  bool complemented;  // ascending
  bool signBit;       // two's complement

  size_t FieldByte(size_t partByte) const { return reversed ? length - 1 - partByte : partByte; }
  // The field byte that carries the sign: its most significant, the part's top byte.
  size_t SignFieldByte() const { return FieldByte(length - 1); }
  uint8_t Flip(size_t partByte) const {
    const uint8_t complement = complemented ? 0xFF : 0x00;
    return signBit && partByte == length - 1 ? complement ^ 0x80 : complement;
  }
  // The flips of `count` part bytes from part byte `low` up, as a little-endian word.
  uint64_t Flips(size_t low, size_t count) const {
    uint64_t flips = 0;
    for (size_t b = 0; b < count; ++b) flips |= uint64_t{Flip(low + b)} << (8 * b);
    return flips;
  }
};

inline KeyByteMap ByteMapOf(const SortKey& key) {
  return {static_cast<size_t>(key.length), LayoutOf(key.type) == KeyLayout::InOrder,
          key.direction != SORT_DESCENDING, HasSignBit(key.type)};
}

// Whether a key of the type (a known one) can be `length` bytes long.
bool KeyLengthFits(int32_t type, int32_t length);

// Types whose fields can hold bytes that are no value (packed, zoned, decimal).
inline bool CanHoldBadField(int32_t type) {
  return type == SORT_KEY_PACKED || type == SORT_KEY_ZONED || type == SORT_KEY_DECIMAL ||
         type == SORT_KEY_DECIMAL_EBCDIC;
}

// EBCDIC numeric text as the ASCII numeric text of the same characters (digits, blank,
// '+', '-', '.'); every other byte becomes 0xFF, which no numeric text holds. The one
// reading of EBCDIC numeric text: SORT_KEY_DECIMAL_EBCDIC is SORT_KEY_DECIMAL on it.
void EbcdicNumericTextToAscii(const uint8_t* text, size_t n, uint8_t* ascii);

// Whether the n bytes of a field hold a value of the type.
bool IsGoodField(int32_t type, const uint8_t* field, size_t n);

// The value of a field of an encoded type as n bytes (n a length the type can have):
// a little-endian unsigned number that is larger exactly when the value is, equal for
// equal values (-0 and +0, every NaN, 1.5 and 1.50). A bad field gives some number,
// never a fault.
void EncodeKeyValue(int32_t type, uint8_t* out, const uint8_t* field, size_t n);

// EncodeKeyValue, returning whether the field is good (IsGoodField), for a reader that
// checks the fields it works out.
bool EncodeCheckedKeyValue(int32_t type, uint8_t* out, const uint8_t* field, size_t n);

// The value of a good field (IsGoodField) of a decimal type, for callers that work with
// values rather than keys (the batch step's conditions and sums), under the same rules:
// its sign (never negative for zero), its significant digits (0 .. 9, none for zero, no
// zero at either end; at most n of them) and the exponent e of 0.d1d2... x 10^e. Returns
// the number of digits written to `digits`.
size_t ReadDecimalValue(int32_t type, const uint8_t* field, size_t n, bool& negative, int& exponent,
                        uint8_t* digits);

// The value of a packed or zoned field (type SORT_KEY_PACKED or SORT_KEY_ZONED) as a
// signed integer, checked as it is read: false, with `value` untouched, when the field is
// no value of its type (IsGoodField) or n is a length the type cannot have. Its at most
// 31 digits always fit. The one pass the batch step's statistics, sums and edits read their
// fields with; it agrees with ReadDecimalValue.
bool ReadDecimalInteger(int32_t type, const uint8_t* field, size_t n, __int128& value);

// Moves `number` (n bytes, as EncodeKeyValue writes them) to the nearest number that
// some good field of the type has: the largest not above it, or with `up` the smallest
// not below it. False, with `number` as it was, when there is none on that side. Types
// whose every number is a value's leave it as it is.
bool MoveToValueNumber(int32_t type, uint8_t* number, size_t n, bool up);

// How a zoned field writes its digits and its sign, so that a value written back into a
// field (a sum, a conversion) keeps the encoding that field was written in.
enum class ZonedSign {
  AsciiZone,  // ASCII digits: a plain digit 0x3n when positive, 0x7n when negative
  Zone,       // EBCDIC zones: `positiveZone` (0xC or 0xF) when positive, 0xD when negative
  Overpunch,  // ASCII letters: '{', 'A'-'I' when positive, '}', 'J'-'R' when negative
};
struct ZonedForm {
  uint8_t digitZone = 0x3;  // the zone of every digit but the last: 0x3 or 0xF
  ZonedSign sign = ZonedSign::AsciiZone;
  uint8_t positiveZone = 0x3;  // the last byte's zone when positive (AsciiZone: 0x3)
};

// The form of the n bytes of a good zoned field (IsGoodField): the zone of its first digit
// (of the last byte's family for a one-byte field) and the sign style of its last byte. A
// last byte with a 0x3 or 0xF zone (no sign) stays so when positive; 0xC and 0xD give C/D.
ZonedForm ZonedFormOf(const uint8_t* field, size_t n);

// Writes a value of the given sign and magnitude as n zoned bytes in `form`; zero is
// written as positive. Returns false, writing nothing, when it has more than n digits.
bool WriteZoned(const ZonedForm& form, bool negative, unsigned __int128 magnitude, uint8_t* field,
                size_t n);

// The way back from EncodeKeyValue: writes the n bytes of a good field whose number is
// `number` (one that MoveToValueNumber leaves as it is). Of equal fields it writes one
// form: +0, a positive quiet NaN, packed sign C or D, zoned digits 0x30-0x39 with a
// negative last byte 0x70-0x79, decimal text right-aligned in its shortest form.
void DecodeKeyValue(int32_t type, uint8_t* field, const uint8_t* number, size_t n);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_KEY_TYPES_H
