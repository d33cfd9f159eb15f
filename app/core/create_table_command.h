// The create-table command ("テーブル作成（ランダム）"), the same in both windows: the record
// count dialog's choice applied to the demo state, and the record-count label it leaves.
#ifndef FIXREC_APP_CORE_CREATE_TABLE_COMMAND_H
#define FIXREC_APP_CORE_CREATE_TABLE_COMMAND_H

#include <cstdint>
#include <string>

#include "app/core/dialog_message.h"
#include "app/core/record_count_rules.h"
#include "app/core/ui_port.h"
#include "table/demo_state.h"

namespace fixrec {

inline constexpr const char* CreateTableCaption = "テーブル作成";
inline constexpr const char* CreateTableCancelledMessage = "キャンセルしました！";
inline constexpr const char* CreateTableOutOfMemoryMessage =
    "メモリが不足しているため、テーブルを作成できませんでした！";
inline constexpr const char* RecordCountUnsetLabel = "レコード数：　未設定";

enum class CreateTableStatus {
  Created,      // a new table is in state.Table, TableState Pending
  Cancelled,    // the dialog was cancelled; nothing changed
  OutOfMemory,  // the old table is freed; Table is empty and TableState None
  BadChoice,    // the choice holds a count or percentage out of range; nothing changed
};

struct CreateTableResult {
  CreateTableStatus status = CreateTableStatus::Cancelled;
  DialogMessage message;  // to show, empty text for Created
};

// Applies the dialog's result to the state: cancelled changes nothing; otherwise frees the
// old table, generates a new one from state.Random and sets RecordCount and DuplicatePercent
// from the choice and TableState Pending. When the new table's memory cannot be obtained,
// Table stays empty, TableState becomes None and nothing else changes (the random source has
// not been drawn from). The result copies are never touched.
CreateTableResult ApplyCountChoice(DemoState& state, CountChoice choice);

// The record-count label after a table was made: "レコード数： %d".
std::string RecordCountLabel(int32_t recordCount);

// Runs the record count dialog and applies its choice (ApplyCountChoice). A cancel shows
// "キャンセルしました！" (caption "テーブル作成") and changes nothing. A new table sets
// recordCountText to "レコード数： %d" and refreshes the labels. When the new table's memory
// cannot be obtained the old table is gone: the message is shown, recordCountText goes back to
// "レコード数：　未設定" and the labels are refreshed. No other text changes.
void RunCreateTableCommand(DemoState& state, UiPort& port, std::string& recordCountText);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_CREATE_TABLE_COMMAND_H
