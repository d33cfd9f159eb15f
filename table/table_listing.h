// Text listings of a table: one line per record with every field in readable form, under a
// header line that marks the current sort keys.
//
// Every line, the header included, has ListingLineLength characters before its line feed: a
// blank, ten columns separated by " : ", and two blanks. A listing file is rewritten only when
// its table changed since it was last written; otherwise the existing file is shown again.
#ifndef FIXREC_TABLE_TABLE_LISTING_H
#define FIXREC_TABLE_TABLE_LISTING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "table/demo_state.h"
#include "table/record_count_rules.h"
#include "table/table_block.h"
#include "table/table_record.h"

namespace fixrec {

inline constexpr size_t ListingLineLength = 356;

// Listing files, written into the current directory.
inline constexpr const char* TableListingFile = "NewRecord.txt";
inline constexpr const char* QuickListingFile = "QuickSortDump.txt";
inline constexpr const char* PickupListingFile = "PicUpDump.txt";
inline constexpr const char* BubbleListingFile = "BubleDump.txt";

inline constexpr const char* TableListingCaption = "レコード表示";
inline constexpr const char* NoTableMessage = "レコードが作成されていません！";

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

// Writes the listing of recordCount records of table into fileName, creating or truncating
// it. Returns true when every byte reached the file, false when it could not be opened or a
// write failed.
bool WriteListingFile(const char* fileName, const TableRecord* table, int32_t recordCount,
                      const KeyMarkArray& keyMarks);

// What a listing needs from the program around it: message boxes and the text viewer.
class ListingPort {
 public:
  virtual ~ListingPort() = default;
  virtual void ShowMessage(const DialogMessage& message) = 0;
  virtual void OpenInTextViewer(const std::string& fileName) = 0;
};

// writeFlag 1: writes the listing into fileName, then opens it in the viewer. Any other
// writeFlag: only opens fileName in the viewer. Returns 1 once the file was handed to the
// viewer; 0 when the file could not be opened for writing ("%s のファイルが使用中です。") or a
// write failed ("%s のファイルに書き込めませんでした。"), after showing that message with an empty
// caption and without starting the viewer.
int32_t WriteTableListing(ListingPort& port, const TableRecord* table, int32_t recordCount,
                          const char* fileName, int32_t writeFlag, const KeyMarkArray& keyMarks);

// The listing command of one block: an empty block or state None shows noBlockMessage with
// caption and stops; Pending writes the file and sets Listed only once the file was written;
// Listed shows the existing file again. Lists exactly the records the block holds.
int32_t ListBlock(ListingPort& port, const TableBlock& block, ListingState& state,
                  const char* fileName, const KeyMarkArray& keyMarks,
                  const DialogMessage& noBlockMessage);

// The table-listing command ("テーブル表示") of both windows: ListBlock of state.Table into
// "NewRecord.txt", "レコードが作成されていません！" with caption "レコード表示" when no table
// exists.
int32_t ListTableCommand(ListingPort& port, DemoState& state);

}  // namespace fixrec

#endif  // FIXREC_TABLE_TABLE_LISTING_H
