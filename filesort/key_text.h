// The text form of sort keys and tie orders, shared by every front end of the file sort
// (the fixrec program and any other caller that must order records exactly as it does).
//
// A key is written POSITION,LENGTH,TYPE[,DIRECTION]:
//   POSITION   byte offset of the key's first byte in the record, counted from 0
//   LENGTH     key length in bytes, at least 1
//   TYPE       one of KeyTypeNames below: char, uint, int, uint-be, int-be, float,
//              float-be, packed, zoned, decimal, time or decimal-ebcdic
//   DIRECTION  asc or a (default): smaller first; desc or d: larger first
// TYPE and DIRECTION in any case (CHAR, D), as the control statements take their names.
// POSITION and LENGTH are decimal without sign; no blanks anywhere. Key 1 is the most
// significant; a later key decides only between records whose earlier keys are all equal.
// Keys may overlap. At most SORT_MAX_KEY_COUNT keys; POSITION + LENGTH must not exceed the
// record length.
//
// The tie order fixes the order of records whose keys are all equal:
//   input    as they stand in the input (stable; several inputs count as one concatenated
//            input, in the order given)
//   reverse  the exact reverse of that order
//   speed    any order (the fastest)
#ifndef FIXREC_FILESORT_KEY_TEXT_H
#define FIXREC_FILESORT_KEY_TEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// The name of a key type in key texts, with the lengths its keys can have and what its
// field holds: the one list every front end shows and reads.
struct KeyTypeName {
  const char* name;
  int32_t type;         // SORT_KEY_...
  const char* lengths;  // "any length", "2, 4 or 8 bytes", ...
  const char* meaning;
};
inline constexpr KeyTypeName KeyTypeNames[] = {
    {"char", SORT_KEY_CHARACTERS, "any length", "bytes from the first, unsigned"},
    {"uint", SORT_KEY_UNSIGNED, "any length", "little-endian unsigned integer"},
    {"int", SORT_KEY_SIGNED, "any length", "little-endian two's-complement integer"},
    {"uint-be", SORT_KEY_UNSIGNED_BE, "any length", "big-endian unsigned integer"},
    {"int-be", SORT_KEY_SIGNED_BE, "any length", "big-endian two's-complement integer"},
    {"float", SORT_KEY_FLOAT, "2, 4 or 8 bytes", "IEEE float, little-endian; NaN last"},
    {"float-be", SORT_KEY_FLOAT_BE, "2, 4 or 8 bytes", "IEEE float, big-endian; NaN last"},
    {"packed", SORT_KEY_PACKED, "1 to 16 bytes", "packed decimal, sign in the last half-byte"},
    {"zoned", SORT_KEY_ZONED, "1 to 31 bytes", "zoned decimal, sign in the last byte"},
    {"decimal", SORT_KEY_DECIMAL, "1 to 64 bytes", "numeric text such as '  -12.50'"},
    {"time", SORT_KEY_TIME, "8 bytes", "signed 64-bit count, its minimum last"},
    {"decimal-ebcdic", SORT_KEY_DECIMAL_EBCDIC, "1 to 64 bytes", "numeric text in EBCDIC"},
};
inline constexpr size_t KeyTypeNameCount = sizeof KeyTypeNames / sizeof KeyTypeNames[0];

// A whole number written as decimal digits only (no sign, no blank, not empty) that is at
// most `most`, else nullopt. The one reader of the numbers of the program's texts: key
// positions and lengths here, the values of its options.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t most = UINT64_MAX);

// The entry of a type name in any case, or null when there is none.
const KeyTypeName* FindKeyTypeName(std::string_view name);
// The name of a type code ("?" for an unknown code).
const char* KeyTypeText(int32_t type);

// Parses one key. On failure returns nullopt and puts the reason (without the key text)
// into `error`; a length the type cannot have is refused here too.
std::optional<SortKey> ParseKeyText(std::string_view text, std::string& error);

// The text form of a key, as ParseKeyText reads it (direction always written).
std::string FormatKeyText(const SortKey& key);

// Checks a key list against a record length: the count (1 .. SORT_MAX_KEY_COUNT) and that
// every key lies inside the record. Returns an empty string or the reason, naming the key.
std::string CheckKeys(const std::vector<SortKey>& keys, size_t recordLength);

// The key of a sort given none: the whole record as one char key, ascending, as a line is
// for a text sort.
SortKey WholeRecordKey(size_t recordLength);

// "input" -> SORT_TIE_INPUT_ORDER, "reverse" -> SORT_TIE_REVERSE_ORDER,
// "speed" -> SORT_TIE_SPEED; nullopt for anything else.
std::optional<int32_t> ParseTieOrder(std::string_view text);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_KEY_TEXT_H
