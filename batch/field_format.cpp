#include "batch/field_format.h"

#include <array>
#include <cctype>
#include <climits>
#include <string>

#include "filesort/key_text.h"
#include "sortlib/key_types.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {
namespace {

struct FormatName {
  std::string_view name;
  FieldFormat format;
};

constexpr std::array<FormatName, 16> FormatNames{{
    {"CH", FieldFormat::Characters},
    {"AC", FieldFormat::Characters},
    {"BI", FieldFormat::UnsignedBe},
    {"FI", FieldFormat::SignedBe},
    {"PD", FieldFormat::Packed},
    {"ZD", FieldFormat::Zoned},
    {"CSF", FieldFormat::DecimalText},
    {"FS", FieldFormat::DecimalText},
    {"CHAR", FieldFormat::Characters},
    {"UINT", FieldFormat::UnsignedLe},
    {"INT", FieldFormat::SignedLe},
    {"UINT-BE", FieldFormat::UnsignedBe},
    {"INT-BE", FieldFormat::SignedBe},
    {"FLOAT", FieldFormat::Float},
    {"FLOAT-BE", FieldFormat::FloatBe},
    {"PACKED", FieldFormat::Packed},
}};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<FieldFormat> ParseFieldFormat(std::string_view name) {
  for (const FormatName& entry : FormatNames) {
    if (SameLetters(name, entry.name)) return entry.format;
  }
  if (SameLetters(name, "ZONED")) return FieldFormat::Zoned;
  if (SameLetters(name, "DECIMAL")) return FieldFormat::DecimalText;
  if (SameLetters(name, "DECIMAL-EBCDIC")) return FieldFormat::EbcdicDecimalText;
  return std::nullopt;
}

std::string_view FieldFormatName(FieldFormat format) {
  switch (format) {
    case FieldFormat::Characters:
      return "CH";
    case FieldFormat::UnsignedBe:
      return "BI";
    case FieldFormat::SignedBe:
      return "FI";
    case FieldFormat::UnsignedLe:
      return "uint";
    case FieldFormat::SignedLe:
      return "int";
    case FieldFormat::Float:
      return "float";
    case FieldFormat::FloatBe:
      return "float-be";
    case FieldFormat::Packed:
      return "PD";
    case FieldFormat::Zoned:
      return "ZD";
    case FieldFormat::DecimalText:
    case FieldFormat::EbcdicDecimalText:
      return "CSF";
  }
  return "?";
}

bool IsSummable(FieldFormat format) {
  return format != FieldFormat::Characters && format != FieldFormat::DecimalText &&
         format != FieldFormat::EbcdicDecimalText;
}

std::string CheckValueLength(FieldFormat format, size_t length) {
  const int32_t type = SortKeyType(format);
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

int32_t SortKeyType(FieldFormat format) {
  switch (format) {
    case FieldFormat::Characters:
      return SORT_KEY_CHARACTERS;
    case FieldFormat::UnsignedLe:
      return SORT_KEY_UNSIGNED;
    case FieldFormat::SignedLe:
      return SORT_KEY_SIGNED;
    case FieldFormat::UnsignedBe:
      return SORT_KEY_UNSIGNED_BE;
    case FieldFormat::SignedBe:
      return SORT_KEY_SIGNED_BE;
    case FieldFormat::Float:
      return SORT_KEY_FLOAT;
    case FieldFormat::FloatBe:
      return SORT_KEY_FLOAT_BE;
    case FieldFormat::Packed:
      return SORT_KEY_PACKED;
    case FieldFormat::Zoned:
      return SORT_KEY_ZONED;
    case FieldFormat::DecimalText:
      return SORT_KEY_DECIMAL;
    case FieldFormat::EbcdicDecimalText:
      return SORT_KEY_DECIMAL_EBCDIC;
  }
  return SORT_KEY_CHARACTERS;
}

}  // namespace fixrec::batch
