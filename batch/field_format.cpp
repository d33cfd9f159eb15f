/*
 * Maps format names to formats and back, and checks field lengths. Both directions try the
 * dialect's table first and then fall back to the sort library's key type names, so a dialect name
 * wins over a key type name spelt the same. A format's number doubles as its key type, AQ aside,
 * which lets the two sets of names share one enum.
 */
#include "batch/field_format.h"

#include <array>
#include <cctype>
#include <climits>
#include <string>

#include "filesort/key_text.h"
#include "sortlib/key_types.h"

namespace fixrec::batch {
namespace {

struct DialectName {
  std::string_view name;
  FieldFormat format;
};

// The dialect's own names; every other format is named as the program's --key names it.
constexpr std::array<DialectName, 9> DialectNames{{
    {"CH", FieldFormat::Characters},
    {"AC", FieldFormat::Characters},
    {"AQ", FieldFormat::AlternateCharacters},
    {"BI", FieldFormat::UnsignedBe},
    {"FI", FieldFormat::SignedBe},
    {"PD", FieldFormat::Packed},
    {"ZD", FieldFormat::Zoned},
    {"CSF", FieldFormat::DecimalText},
    {"FS", FieldFormat::DecimalText},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<FieldFormat> ParseFieldFormat(std::string_view name) {
  const std::string lower = Lower(name);
  for (const DialectName& entry : DialectNames) {
    if (lower == Lower(entry.name)) return entry.format;
  }
  // The cast can give a format with no enumerator of its own, since every key type number is a
  // valid FieldFormat.
  if (const filesort::KeyTypeName* type = filesort::FindKeyTypeName(lower)) {
    return static_cast<FieldFormat>(type->type);
  }
  return std::nullopt;
}

std::string_view FieldFormatName(FieldFormat format) {
  // The statements' CSF and FS fields of EBCDIC records are read as EBCDIC text; they
  // are still CSF to whoever wrote them.
  if (format == FieldFormat::EbcdicDecimalText) format = FieldFormat::DecimalText;
  // The first entry of a format wins, so the table's order decides: Characters comes back as CH,
  // not AC, and DecimalText as CSF, not FS.
  for (const DialectName& entry : DialectNames) {
    if (entry.format == format) return entry.name;
  }
  return filesort::KeyTypeText(SortKeyType(format));
}

bool IsSummable(FieldFormat format) {
  return IsNumeric(format) && format != FieldFormat::DecimalText &&
         format != FieldFormat::EbcdicDecimalText && format != FieldFormat::Time;
}

std::string CheckValueLength(FieldFormat format, size_t length) {
  const int32_t type = SortKeyType(format);
  // The upper bound is tested first, so the cast to int32_t cannot turn a huge length into a small
  // or negative one.
  if (length >= 1 && length <= INT32_MAX &&
      sort::KeyLengthFits(type, static_cast<int32_t>(length))) {
    return {};
  }
  const char* lengths = "";
  for (const filesort::KeyTypeName& entry : filesort::KeyTypeNames) {
    if (entry.type == type) lengths = entry.lengths;
  }
  return "a " + std::string(FieldFormatName(format)) + " field is " + lengths + " long, not " +
         std::to_string(length);
}

}  // namespace fixrec::batch
