// The text of a table listing: one line per record with every field in readable form, under a
// header line that marks the current sort keys.
//
// Every line, the header included, has ListingLineLength characters before its line feed: a
// blank, ten columns separated by " : ", and two blanks. Nothing here touches a file: the
// lines are formatted into the caller's buffers.
#ifndef FIXREC_TABLE_LISTING_FORMAT_H
#define FIXREC_TABLE_LISTING_FORMAT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "table/table_record.h"

namespace fixrec {

inline constexpr size_t ListingLineLength = 356;

// Key numbers 0 (no key) to 3, one per FieldNumber 1 to 10; entry 0 is not used.
using KeyMarkArray = std::array<int32_t, 11>;

// The header text of column (1 to 10) for key number row (0 to 3): exactly as wide as the
// column's data. Rows outside 0 .. 3 give row 0.
const std::string& ColumnMarker(int32_t row, int32_t column);

// The header line with its line feed.
std::string FormatListingHeader(const KeyMarkArray& keyMarks);

// Writes the line of one record with its line feed into line, which must hold at least
// ListingLineCapacity bytes, and returns the number of bytes written. Records of a generated
// table give ListingLineLength + 1 bytes.
inline constexpr size_t ListingLineCapacity = 512;
size_t FormatListingRecord(const TableRecord& record, char* line);

}  // namespace fixrec

#endif  // FIXREC_TABLE_LISTING_FORMAT_H
