// The rules of the record count dialog, without any dialog toolkit: what its OK button
// accepts, which messages it shows in which order, which values it puts back, and the packed
// CountChoice it closes with.
#ifndef FIXREC_APP_CORE_RECORD_COUNT_RULES_H
#define FIXREC_APP_CORE_RECORD_COUNT_RULES_H

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/dialog_message.h"
#include "table/demo_state.h"
#include "table/generate_table.h"

namespace fixrec {

// Packed result of the record count dialog: the duplicate percentage in bits 24 to 31 and the
// record count in bits 0 to 23; CountChoiceCancelled (-1) when the user cancelled.
using CountChoice = int32_t;
inline constexpr CountChoice CountChoiceCancelled = -1;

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
inline constexpr const char* DuplicatePercentRangeMessage =
    "一致するキーが何％は、０～１００の値を指定して下さい！";

// The ranges the dialog accepts: a count of 1 .. MaxRecordCount, a percentage of 0 .. 100.
constexpr bool RecordCountInRange(int64_t count) { return count >= 1 && count <= MaxRecordCount; }
constexpr bool PercentInRange(int64_t percent) { return percent >= 0 && percent <= 100; }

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

// One press of OK. Reads the count box, then (only if the count was read) the percentage box;
// a refused box shows its standard prompt and keeps its held value. If any box was refused
// the dialog stays open. Then, with the held values: both in range (count 1 .. 199999,
// percentage 0 .. 100) closes with the packed choice; otherwise an out-of-range count shows
// RecordCountRangeMessage and gets its value from before the press back, then an out-of-range
// percentage shows DuplicatePercentRangeMessage and gets its value back. Both can appear for
// one press. Every message has an empty caption. When the dialog stays open both boxes are
// refreshed from the held values.
RecordCountOk PressRecordCountOk(RecordCountFields& fields);

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_RECORD_COUNT_RULES_H
