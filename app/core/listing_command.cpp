#include "app/core/listing_command.h"

namespace fixrec {
namespace {

std::string FormatFileMessage(const char* format, const char* fileName) {
  std::string text(format);
  text.replace(text.find("%s"), 2, fileName);
  return text;
}

}  // namespace

int32_t WriteTableListing(ListingPort& port, const TableRecord* table, int32_t recordCount,
                          const char* fileName, int32_t writeFlag, const KeyMarkArray& keyMarks) {
  if (writeFlag == 1) {
    switch (WriteListingFile(fileName, table, recordCount, keyMarks)) {
      case ListingFileStatus::Written:
        break;
      case ListingFileStatus::NotOpened:
        port.ShowMessage({FormatFileMessage("%s のファイルが使用中です。", fileName), ""});
        return 0;
      case ListingFileStatus::WriteFailed:
        port.ShowMessage(
            {FormatFileMessage("%s のファイルに書き込めませんでした。", fileName), ""});
        return 0;
    }
  }
  port.OpenInTextViewer(fileName);
  return 1;
}

int32_t ListBlock(ListingPort& port, const TableBlock& block, ListingState& state,
                  const char* fileName, const KeyMarkArray& keyMarks,
                  const DialogMessage& noBlockMessage) {
  if (!block || state == ListingState::None) {
    port.ShowMessage(noBlockMessage);
    return 0;
  }
  if (state == ListingState::Pending) {
    const int32_t written =
        WriteTableListing(port, block.data(), block.recordCount(), fileName, 1, keyMarks);
    // Only a listing that reached the file counts; a failed one is written again next time.
    if (written == 1) state = ListingState::Listed;
    return written;
  }
  return WriteTableListing(port, block.data(), block.recordCount(), fileName, 0, keyMarks);
}

int32_t ListTableCommand(ListingPort& port, DemoState& state) {
  return ListBlock(port, state.Table, state.TableState, TableListingFile, state.KeyMarks,
                   {NoTableMessage, TableListingCaption});
}

}  // namespace fixrec
