// Numbers written into a new record as text: the edit masks (the predefined M0-M26 and
// EDIT=(pattern) with SIGNS=), and the numeric formats a value converts to (TO=).
//
// A pattern holds I (a digit, blank while only zeros stand before it), T (a digit, always
// shown), S (a sign: leading before the digits, trailing after them) and literal
// characters, which are blank while no significant digit stands before them. The value's
// digits are right-aligned into the pattern's digits; a leading sign is floated to just
// before the first character shown.
#ifndef FIXREC_BATCH_REFORMAT_NUMERIC_EDIT_H
#define FIXREC_BATCH_REFORMAT_NUMERIC_EDIT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "batch/field_format.h"
#include "batch/field_value.h"
#include "batch/text_encoding.h"

namespace fixrec::batch {

struct EditMask {
  std::string pattern;
  // Leading +, leading -, trailing +, trailing - (each may be empty: nothing written).
  std::array<std::string, 4> signs;
  size_t digits = 0;  // I and T in the pattern
  size_t length = 0;  // of the edited text
};

// The predefined mask `name` (M0-M26) for a value of `digits` digits, with its own signs
// where `given` (SIGNS=) has none; nullopt for an unknown name.
std::optional<EditMask> PredefinedMask(std::string_view name, size_t digits,
                                       const std::array<std::optional<std::string>, 4>& given = {});

// A mask from EDIT=(pattern) and SIGNS= (absent signs: blank leading +, '-' leading and
// trailing -, blank trailing +, where the pattern has an S for them). Returns nullopt
// when the pattern has no digit or more than 31.
std::optional<EditMask> PatternMask(std::string_view pattern,
                                    const std::array<std::optional<std::string>, 4>& signs);

// Writes the value into dest (mask.length bytes of ASCII text; see TextEncoding::FromAscii).
// Returns false, writing nothing, when the value has more digits than the mask.
bool EditValue(const EditMask& mask, Int128 value, uint8_t* dest);

// The decimal digits a field of this format and length holds at most (a packed field of 3
// bytes: 5, a 4-byte binary: 10).
size_t FieldDigits(FieldFormat format, size_t length);

// The length TO=format gives a value of `digits` digits when no LENGTH= is given.
size_t ConvertedLength(FieldFormat to, size_t digits);

// Writes value in the format, its text in the records' character set `text` (ZD in the
// zoned form of TextEncoding::NewZonedForm: under ASCII digits with a last byte of
// 0x70-0x79 when negative; PD sign C or D; BI big-endian unsigned; FI big-endian two's
// complement; FS/CSF right-aligned with a leading '-' when negative). Returns false,
// writing nothing, when it does not fit.
bool WriteConverted(FieldFormat to, Int128 value, uint8_t* dest, size_t length,
                    const TextEncoding& text = TextEncoding::Ascii());

// True for the formats TO= takes.
bool IsConvertTarget(FieldFormat format);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_REFORMAT_NUMERIC_EDIT_H
