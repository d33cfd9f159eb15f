// The listing commands of both windows: a table or result copy written as a listing file
// (table/listing_file.h) when it changed since its last listing, then shown in the viewer.
#ifndef FIXREC_APP_CORE_LISTING_COMMAND_H
#define FIXREC_APP_CORE_LISTING_COMMAND_H

#include <cstdint>
#include <string>

#include "app/core/dialog_message.h"
#include "table/demo_state.h"
#include "table/listing_file.h"
#include "table/listing_format.h"
#include "table/table_block.h"
#include "table/table_record.h"

namespace fixrec {

inline constexpr const char* TableListingCaption = "レコード表示";
inline constexpr const char* NoTableMessage = "レコードが作成されていません！";

// What a listing needs from the program around it: message boxes and the text viewer.
class ListingPort {
 public:
  virtual ~ListingPort() = default;
  virtual void ShowMessage(const DialogMessage& message) = 0;
  virtual void OpenInTextViewer(const std::string& fileName) = 0;
};

// writeFlag 1: writes the listing into fileName, then opens it in the viewer. Any other
// writeFlag: only opens fileName in the viewer. Returns 1 once the file was handed to the
// viewer; 0 when the file could not be made ("%s のファイルを作成できませんでした（REASON）。",
// or "%s のファイルが使用中です。" when another program holds it) or a write failed ("%s の
// ファイルに書き込めませんでした（REASON）。"), REASON being the system's text, after showing
// that message with an empty caption and without starting the viewer.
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

#endif  // FIXREC_APP_CORE_LISTING_COMMAND_H
