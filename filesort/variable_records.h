// Files of records of varying length (VB records, text lines; see record_format.h) sorted,
// merged, checked and copied through the fixed-length file sort. Every record becomes a
// fixed-length entry: its key fields side by side, each padded past the record's end
// (binary zeros for VB records, blanks for lines), then the record's place in its input.
// The entries are sorted exactly as fixed-length records are (in memory or in runs, every
// key type and tie order), and the records of the sorted entries are gathered from where
// they lie: the inputs are mapped, and an input that cannot be mapped (standard input, a
// pipe, the file the output is written into) is first copied to a temporary file.
//
// Every input is read through once before anything is written, so a bad record stops the
// job with nothing written. Errors throw FileError naming the input and the record
// (counted from 1): a VB record whose descriptor word states fewer than 4 bytes, more than
// the record length, or whose bytes 3 and 4 are not zero; a line longer than the record
// length; a file that ends inside a record; a record too short for a key unless
// SortSettings::padShortRecords (lines are always padded).
//
// Positions of keys count from the record's first byte: in a VB record the descriptor
// word is bytes 0 to 3. Without keys the whole record is the key: a VB record's data
// after its word, a line without its newline, padded to the longest.
#ifndef FIXREC_FILESORT_VARIABLE_RECORDS_H
#define FIXREC_FILESORT_VARIABLE_RECORDS_H

#include <cstdint>
#include <optional>

#include "filesort/file_sort.h"

namespace fixrec::filesort {

// SortFiles, MergeFiles and FindFirstOutOfOrder for settings.recordFormat other than
// Fixed; the same contracts. settings.recordLength is the longest record allowed (0 for
// lines: no limit). No combiner is taken.
void SortVariableFiles(const SortSettings& settings);
void MergeVariableFiles(const SortSettings& settings);
std::optional<uint64_t> FindFirstVariableOutOfOrder(const SortSettings& settings);

// Checks every record of the inputs and writes them, in the order read, to the output.
void CopyVariableFiles(const SortSettings& settings);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_VARIABLE_RECORDS_H
