// How the batch step reads a field: a field's format is one of the sort library's key
// types, named by the dialect of the control statements or by fixrec's own key type names.
#ifndef FIXREC_BATCH_FIELD_FORMAT_H
#define FIXREC_BATCH_FIELD_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sortlib/sortlib.h"

namespace fixrec::batch {

// A key type of the sort library (SORT_KEY_...), as the statements name it. Every key
// type is a format; the names below are those the batch step's own code refers to.
enum class FieldFormat : int32_t {
  Characters = SORT_KEY_CHARACTERS,             // CH, AC, char
  UnsignedBe = SORT_KEY_UNSIGNED_BE,            // BI, uint-be
  SignedBe = SORT_KEY_SIGNED_BE,                // FI, int-be
  UnsignedLe = SORT_KEY_UNSIGNED,               // uint
  SignedLe = SORT_KEY_SIGNED,                   // int
  Float = SORT_KEY_FLOAT,                       // float
  FloatBe = SORT_KEY_FLOAT_BE,                  // float-be
  Packed = SORT_KEY_PACKED,                     // PD, packed
  Zoned = SORT_KEY_ZONED,                       // ZD, zoned
  DecimalText = SORT_KEY_DECIMAL,               // CSF, FS, decimal
  Time = SORT_KEY_TIME,                         // time
  EbcdicDecimalText = SORT_KEY_DECIMAL_EBCDIC,  // decimal-ebcdic, and CSF, FS on EBCDIC text
  // AQ: characters that collate through the ALTSEQ table (alternate_sequence.h); the
  // library sorts them as characters, their bytes mapped.
  AlternateCharacters = SORT_KEY_MAX_TYPE + 1,
};

// The format a name stands for (case-insensitive): the dialect's CH, AC, AQ, BI, FI, PD, ZD,
// CSF and FS, or any key type name of the program (filesort::KeyTypeNames); else nullopt.
std::optional<FieldFormat> ParseFieldFormat(std::string_view name);

// The dialect's name of a format where it has one (CH, AQ, BI, FI, PD, ZD, CSF), else the key
// type name.
std::string_view FieldFormatName(FieldFormat format);

// True for every format that holds a number (all but the character formats).
inline bool IsNumeric(FieldFormat format) {
  return format != FieldFormat::Characters && format != FieldFormat::AlternateCharacters;
}

// True for the formats SUM can add into: the binary, float, packed and zoned ones.
bool IsSummable(FieldFormat format);

// Checks a field length against the lengths the format's key type takes (keys, conditions
// and sums alike). Returns an empty string or the reason.
std::string CheckValueLength(FieldFormat format, size_t length);

// The sort library's key type of the format (characters for AQ, whose bytes are mapped
// before the library sees them).
inline int32_t SortKeyType(FieldFormat format) {
  return format == FieldFormat::AlternateCharacters ? SORT_KEY_CHARACTERS
                                                    : static_cast<int32_t>(format);
}

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_FIELD_FORMAT_H
