/*
 * Turns a format name into its enum value by comparing an upper-cased copy of the text with the
 * known spellings.
 */
#include "filesort/record_format.h"

#include <cctype>
#include <string>

namespace fixrec::filesort {

std::optional<RecordFormat> ParseRecordFormat(std::string_view text) {
  std::string upper(text);
  // toupper is undefined for negative values, so each char passes through unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "F") return RecordFormat::Fixed;
  if (upper == "VB" || upper == "V") return RecordFormat::Variable;
  if (upper == "LINES") return RecordFormat::Lines;
  return std::nullopt;
}

}  // namespace fixrec::filesort
