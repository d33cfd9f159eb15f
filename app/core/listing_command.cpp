#include "app/core/listing_command.h"

#include <cerrno>
#include <cstring>

namespace fixrec {
namespace {

std::string FormatFileMessage(const char* format, const char* fileName) {
  std::string text(format);
  text.replace(text.find("%s"), 2, fileName);
  return text;
}

// The message for a listing that could not be written: the file is in use (another program
// holds it), or the system's reason in brackets.
std::string ListingFailureMessage(ListingFileStatus status, int reason, const char* fileName) {
  if (status == ListingFileStatus::NotOpened && (reason == EBUSY || reason == ETXTBSY)) {
    return FormatFileMessage("%s のファイルが使用中です。", fileName);
  }
  const char* format = status == ListingFileStatus::NotOpened
                           ? "%s のファイルを作成できませんでした"
                           : "%s のファイルに書き込めませんでした";
  return FormatFileMessage(format, fileName) + "（" + std::strerror(reason) + "）。";
}

}  // namespace

int32_t WriteTableListing(ListingPort& port, const TableRecord* table, int32_t recordCount,
                          const char* fileName, int32_t writeFlag, const KeyMarkArray& keyMarks) {
  if (writeFlag == 1) {
    int reason = 0;
    const ListingFileStatus status =
        WriteListingFile(fileName, table, recordCount, keyMarks, &reason);
    if (status != ListingFileStatus::Written) {
      port.ShowMessage({ListingFailureMessage(status, reason, fileName), ""});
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
