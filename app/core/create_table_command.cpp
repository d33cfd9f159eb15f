/*
 * Carries out the create-table command in two layers. ApplyCountChoice checks the choice before it
 * touches the state and reports a status with its message; RunCreateTableCommand opens the dialog,
 * passes the choice on and turns the status into message box, label text and refresh.
 */
#include "app/core/create_table_command.h"

#include "table/generate_table.h"

namespace fixrec {

CreateTableResult ApplyCountChoice(DemoState& state, CountChoice choice) {
  // A cancel is the marker -1, not a packed count and percentage, so it is sorted out before the
  // choice is unpacked.
  if (choice == DialogCancelled) {
    return {CreateTableStatus::Cancelled, {CreateTableCancelledMessage, CreateTableCaption}};
  }
  const int32_t count = CountChoiceRecordCount(choice);
  const int32_t percent = CountChoiceDuplicatePercent(choice);
  if (!Accepts(RecordCountBox, count)) {
    return {CreateTableStatus::BadChoice, {RecordCountRangeMessage, ""}};
  }
  if (!Accepts(PercentBox, percent)) {
    return {CreateTableStatus::BadChoice, {PercentRangeMessage, ""}};
  }

  // The old table goes first, so that its memory is available for the new one.
  state.Table.Reset();
  state.Table = GenerateTable(state.Random, count, percent);
  if (!state.Table) {
    // RecordCount and DuplicatePercent keep their earlier values here, and the next record count
    // dialog opens with them.
    state.TableState = ListingState::None;
    return {CreateTableStatus::OutOfMemory, {CreateTableOutOfMemoryMessage, CreateTableCaption}};
  }
  state.DuplicatePercent = percent;
  state.RecordCount = count;
  state.TableState = ListingState::Pending;
  return {CreateTableStatus::Created, {}};
}

std::string RecordCountLabel(int32_t recordCount) {
  return "レコード数： " + std::to_string(recordCount);
}

void RunCreateTableCommand(DemoState& state, UiPort& port, std::string& recordCountText) {
  const CountChoice choice = port.RunRecordCountDialog(state.RecordCount, state.DuplicatePercent);
  const CreateTableResult result = ApplyCountChoice(state, choice);
  switch (result.status) {
    case CreateTableStatus::Created:
      recordCountText = RecordCountLabel(state.RecordCount);
      break;
    case CreateTableStatus::OutOfMemory:
      port.ShowMessage(result.message);
      recordCountText = RecordCountUnsetLabel;
      break;
    // The state is unchanged in both cases, so the early return leaves the label text alone and
    // skips the refresh.
    case CreateTableStatus::Cancelled:
    case CreateTableStatus::BadChoice:
      port.ShowMessage(result.message);
      return;
  }
  port.RefreshLabels();
}

}  // namespace fixrec
