#include "app/core/record_count_rules.h"

#include "app/core/box_number.h"
#include "table/generate_table.h"

namespace fixrec {
RecordCountFields OpenRecordCountFields(const DemoState& state) {
  return {state.RecordCount, state.DuplicatePercent, std::to_string(state.RecordCount),
          std::to_string(state.DuplicatePercent)};
}

RecordCountOk PressRecordCountOk(RecordCountFields& fields) {
  RecordCountOk result;
  const int32_t countBefore = fields.recordCount;
  const int32_t percentBefore = fields.duplicatePercent;

  // The count is held wider than the field, so that an unsigned entry above the signed range
  // is refused by the range check rather than wrapping into it.
  int64_t count = fields.recordCount;
  int64_t percent = fields.duplicatePercent;
  bool refused = false;
  if (const auto parsedCount = ParseUnsignedBox(fields.countText)) {
    count = *parsedCount;
    if (const auto parsedPercent = ParseSignedBox(fields.percentText)) {
      percent = *parsedPercent;
    } else {
      result.messages.push_back({SignedBoxPrompt, ""});
      refused = true;
    }
  } else {
    result.messages.push_back({UnsignedBoxPrompt, ""});
    refused = true;
  }

  if (!refused && RecordCountInRange(count) && PercentInRange(percent)) {
    fields.recordCount = static_cast<int32_t>(count);
    fields.duplicatePercent = static_cast<int32_t>(percent);
    result.closes = true;
    result.choice = PackCountChoice(fields.recordCount, fields.duplicatePercent);
    return result;
  }

  if (!RecordCountInRange(count)) {
    result.messages.push_back({RecordCountRangeMessage, ""});
    count = countBefore;
  }
  if (!PercentInRange(percent)) {
    result.messages.push_back({DuplicatePercentRangeMessage, ""});
    percent = percentBefore;
  }
  fields.recordCount = static_cast<int32_t>(count);
  fields.duplicatePercent = static_cast<int32_t>(percent);
  fields.countText = std::to_string(fields.recordCount);
  fields.percentText = std::to_string(fields.duplicatePercent);
  return result;
}

}  // namespace fixrec
