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
  NotOpened,    // fileName may not be written, or no file can be created beside it; nothing
                // was written
  WriteFailed,  // a write, the flush to the disk or the rename failed; fileName is untouched
};

// Writes the header and the lines of recordCount records of table (none when table is null)
// into a new file beside fileName, flushes it to the disk and only then renames it to
// fileName, replacing an earlier file of that name. On any failure the new file is removed,
// so fileName is either the whole listing or what it was before the call.
ListingFileStatus WriteListingFile(const char* fileName, const TableRecord* table,
                                   int32_t recordCount, const KeyMarkArray& keyMarks);

// Removes the unfinished file of a WriteListingFile that is under way, if any. Safe to call
// from a signal handler, so that a program stopped by Ctrl-C leaves no partial listing.
void RemoveListingInProgress();

}  // namespace fixrec

#endif  // FIXREC_TABLE_LISTING_FILE_H
