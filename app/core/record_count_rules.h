// The rules of the record count dialog, without any dialog toolkit: what its OK button
// accepts, which messages it shows in which order, which values it puts back, and the packed
// CountChoice it closes with.
#ifndef FIXREC_APP_CORE_RECORD_COUNT_RULES_H
#define FIXREC_APP_CORE_RECORD_COUNT_RULES_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/dialog_message.h"
#include "app/core/two_box_rule.h"
#include "table/demo_state.h"
#include "table/generate_table.h"

namespace fixrec {

// Packed result of the record count dialog: the duplicate percentage in bits 24 to 31 and the
// record count in bits 0 to 23; DialogCancelled (-1) when the user cancelled.
using CountChoice = int32_t;

constexpr CountChoice PackCountChoice(int32_t recordCount, int32_t duplicatePercent) {
  return static_cast<CountChoice>((static_cast<uint32_t>(duplicatePercent) << 24) |
                                  (static_cast<uint32_t>(recordCount) & 0xFFFFFFu));
}
constexpr int32_t CountChoiceRecordCount(CountChoice choice) {
  return static_cast<int32_t>(static_cast<uint32_t>(choice) & 0xFFFFFFu);
}
constexpr int32_t CountChoiceDuplicatePercent(CountChoice choice) {
  return static_cast<int32_t>(static_cast<uint32_t>(choice) >> 24);
}

inline constexpr const char* RecordCountRangeMessage =
    "200000 以上又は 0 以下のレコード数は指定できません！";
inline constexpr const char* PercentRangeMessage =
    "一致するキーが何％は、０～１００の値を指定して下さい！";

// The count box takes an unsigned number of 1 .. MaxRecordCount; the percentage box (also the
// search key dialog's) a signed number of 0 .. 100.
inline constexpr NumberBoxRule RecordCountBox{true, 1, MaxRecordCount, RecordCountRangeMessage};
inline constexpr NumberBoxRule PercentBox{false, 0, 100, PercentRangeMessage};

// What the record count dialog holds: the two held values and the texts of their boxes
// (count box 1009, percentage box 1010).
struct RecordCountFields {
  int32_t recordCount = 0;
  int32_t duplicatePercent = 0;
  std::string countText;
  std::string percentText;
};

// The dialog as it opens: held values and boxes from state.RecordCount and
// state.DuplicatePercent.
RecordCountFields OpenRecordCountFields(const DemoState& state);

struct RecordCountOk {
  bool closes = false;                  // true: the dialog closes with choice
  CountChoice choice = 0;               // valid when closes
  std::vector<DialogMessage> messages;  // every message box, in the order shown
};

// One press of OK: PressTwoBoxOk with the count box, then the percentage box; when the
// dialog closes, the choice packs the accepted values.
RecordCountOk PressRecordCountOk(RecordCountFields& fields);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_RECORD_COUNT_RULES_H
