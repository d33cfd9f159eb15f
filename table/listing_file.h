// Writing a table listing (listing_format.h) into a file of the current directory.
#ifndef FIXREC_TABLE_LISTING_FILE_H
#define FIXREC_TABLE_LISTING_FILE_H

#include <cstdint>

#include "table/listing_format.h"
#include "table/table_record.h"

namespace fixrec {

// Listing files, written into the current directory.
inline constexpr const char* TableListingFile = "NewRecord.txt";
inline constexpr const char* QuickListingFile = "QuickSortDump.txt";
inline constexpr const char* PickupListingFile = "PicUpDump.txt";
inline constexpr const char* BubbleListingFile = "BubleDump.txt";

enum class ListingFileStatus {
  Written,      // every byte reached the file
  NotOpened,    // the file could not be opened for writing; nothing was written
  WriteFailed,  // a write or the close failed; the file holds a part of the listing
};

// Writes the header and the lines of recordCount records of table (none when table is null)
// into fileName, creating or truncating it.
ListingFileStatus WriteListingFile(const char* fileName, const TableRecord* table,
                                   int32_t recordCount, const KeyMarkArray& keyMarks);

}  // namespace fixrec

#endif  // FIXREC_TABLE_LISTING_FILE_H
