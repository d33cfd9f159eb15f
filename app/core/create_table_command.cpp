#include "app/core/create_table_command.h"

#include "table/record_count_rules.h"

namespace fixrec {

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
    case CreateTableStatus::Cancelled:
    case CreateTableStatus::BadChoice:
      port.ShowMessage(result.message);
      return;
  }
  port.RefreshLabels();
}

}  // namespace fixrec
