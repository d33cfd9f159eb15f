// How records lie in a file: all of one length, or each with a length of its own.
//   F      fixed length: every record is --record-length bytes
//   VB     variable length: each record starts with a 4-byte record descriptor word, its
//          length (counting the word) in the first two bytes big-endian, bytes 3 and 4
//          zero; the record length is the longest a record may be, the word included
//   lines  text lines: each record ends at a newline, which belongs to it (a last line
//          without one has none); the record length, when given, is the longest line
#ifndef FIXREC_FILESORT_RECORD_FORMAT_H
#define FIXREC_FILESORT_RECORD_FORMAT_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace fixrec::filesort {

enum class RecordFormat { Fixed, Variable, Lines };

// The bytes of a record descriptor word, and the longest record its length can state.
inline constexpr size_t DescriptorBytes = 4;
inline constexpr size_t MaxVariableLength = 65535;

// "F" -> Fixed, "VB" or "V" -> Variable, "lines" -> Lines (letters in either case);
// nullopt for anything else.
std::optional<RecordFormat> ParseRecordFormat(std::string_view text);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_FORMAT_H
