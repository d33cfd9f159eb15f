/*
 * Fills the record count dialog from the saved settings and, on OK, checks both boxes before
 * turning their values into one packed integer.
 */
#include "app/core/record_count_rules.h"

#include <utility>

namespace fixrec {

RecordCountFields OpenRecordCountFields(const DemoState& state) {
  return {state.RecordCount, state.DuplicatePercent, std::to_string(state.RecordCount),
          std::to_string(state.DuplicatePercent)};
}

RecordCountOk PressRecordCountOk(RecordCountFields& fields) {
  TwoBoxOk ok = PressTwoBoxOk({fields.recordCount, fields.countText}, RecordCountBox,
                              {fields.duplicatePercent, fields.percentText}, PercentBox);
  RecordCountOk result{ok.closes, 0, std::move(ok.messages)};
  // Packed only on closing, because refused values have no valid packing: 1000 records at 10
  // percent give 10 * 16777216 + 1000 = 167773160.
  if (result.closes) result.choice = PackCountChoice(fields.recordCount, fields.duplicatePercent);
  return result;
}

}  // namespace fixrec
