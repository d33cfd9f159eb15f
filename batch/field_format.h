// How the batch step reads a field: the formats of the control statements' dialect and
// fixrec's own key type names, each mapped onto one key type of the sort library.
#ifndef FIXREC_BATCH_FIELD_FORMAT_H
#define FIXREC_BATCH_FIELD_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fixrec::batch {

enum class FieldFormat {
  Characters,         // CH, AC, char: bytes compared from the first, unsigned
  UnsignedBe,         // BI, uint-be: big-endian unsigned binary
  SignedBe,           // FI, int-be: big-endian two's complement
  UnsignedLe,         // uint: little-endian unsigned binary
  SignedLe,           // int: little-endian two's complement
  Float,              // float: IEEE 754 of 4 or 8 bytes, little-endian
  FloatBe,            // float-be: the same, big-endian
  Packed,             // PD, packed: two digits a byte, the last nibble the sign
  Zoned,              // ZD, zoned: one digit a byte, the sign in the last byte
  DecimalText,        // CSF, FS, decimal: signed decimal text between blanks
  EbcdicDecimalText,  // decimal-ebcdic, and CSF, FS on EBCDIC text: the same in EBCDIC
};

// The format a name stands for (case-insensitive), or nullopt.
std::optional<FieldFormat> ParseFieldFormat(std::string_view name);

// The dialect's name of a format where it has one (CH, BI, FI, PD, ZD, CSF), else fixrec's.
std::string_view FieldFormatName(FieldFormat format);

// True for every format that holds a number (all but Characters).
inline bool IsNumeric(FieldFormat format) { return format != FieldFormat::Characters; }

// True for the formats SUM can add into: the binary, float, packed and zoned ones.
bool IsSummable(FieldFormat format);

// Checks a field length against the lengths the format's key type takes (keys, conditions
// and sums alike: binary integers any length, float 2, 4 or 8 bytes, packed 1 to 16,
// zoned 1 to 31, decimal text 1 to 64). Returns an empty string or the reason.
std::string CheckValueLength(FieldFormat format, size_t length);

// The sort library's key type for sorting fields of this format.
int32_t SortKeyType(FieldFormat format);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_FIELD_FORMAT_H
