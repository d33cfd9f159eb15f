// The create-table command ("テーブル作成（ランダム）"), the same in both windows.
#ifndef FIXREC_APP_CORE_CREATE_TABLE_COMMAND_H
#define FIXREC_APP_CORE_CREATE_TABLE_COMMAND_H

#include <string>

#include "app/core/ui_port.h"
#include "table/demo_state.h"

namespace fixrec {

// Runs the record count dialog and applies its choice (ApplyCountChoice). A cancel shows
// "キャンセルしました！" (caption "テーブル作成") and changes nothing. A new table sets
// recordCountText to "レコード数： %d" and refreshes the labels. When the new table's memory
// cannot be obtained the old table is gone: the message is shown, recordCountText goes back to
// "レコード数：　未設定" and the labels are refreshed. No other text changes.
void RunCreateTableCommand(DemoState& state, UiPort& port, std::string& recordCountText);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_CREATE_TABLE_COMMAND_H
