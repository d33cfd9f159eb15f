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
  Written,      // the whole listing is in fileName
  NotOpened,    // fileName may not be written, or no file can be made for it; nothing was
                // written
  WriteFailed,  // a write, the flush to the disk or the naming failed; nothing new stays
};

// Writes the header and the lines of recordCount records of table (none when table is null)
// into fileName, whole or not at all (program_support/whole_file.h says what that promises),
// replacing an earlier file of that name. On a failure, reason (when given) gets its errno
// value; else 0.
ListingFileStatus WriteListingFile(const char* fileName, const TableRecord* table,
                                   int32_t recordCount, const KeyMarkArray& keyMarks,
                                   int* reason = nullptr);

}  // namespace fixrec

#endif  // FIXREC_TABLE_LISTING_FILE_H
