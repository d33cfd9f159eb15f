/*
 * Checks the two numbers of the record count dialog and makes the new table from them.
 * OpenRecordCountFields fills the texts from the shared state, PressRecordCountOk parses them and
 * packs an accepted pair into a choice, and ApplyCountChoice unpacks it, checks the ranges again
 * and replaces the table. The shared state changes in that last step alone, so a cancelled or
 * refused dialog leaves it as it was.
 */
#include "table/record_count_rules.h"

#include "table/box_number.h"
#include "table/generate_table.h"

namespace fixrec {
namespace {

bool CountInRange(int64_t count) { return count >= 1 && count <= MaxRecordCount; }
bool PercentInRange(int64_t percent) { return percent >= 0 && percent <= 100; }

}  // namespace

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
  // The percentage is parsed only after the count has parsed, so one press adds at most one
  // prompt. A number that was not parsed keeps its earlier value.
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

  if (!refused && CountInRange(count) && PercentInRange(percent)) {
    fields.recordCount = static_cast<int32_t>(count);
    fields.duplicatePercent = static_cast<int32_t>(percent);
    result.closes = true;
    result.choice = PackCountChoice(fields.recordCount, fields.duplicatePercent);
    return result;
  }

  // The two numbers fall back separately: an entry of 0 records and 50 percent restores the
  // earlier count but keeps the 50.
  if (!CountInRange(count)) {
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

CreateTableResult ApplyCountChoice(DemoState& state, CountChoice choice) {
  if (choice == CountChoiceCancelled) {
    return {CreateTableStatus::Cancelled, {CreateTableCancelledMessage, CreateTableCaption}};
  }
  const int32_t count = CountChoiceRecordCount(choice);
  const int32_t percent = CountChoiceDuplicatePercent(choice);
  // Both ranges are checked before the old table is freed, so a bad choice leaves that table in
  // place.
  if (!CountInRange(count)) {
    return {CreateTableStatus::BadChoice, {RecordCountRangeMessage, ""}};
  }
  if (!PercentInRange(percent)) {
    return {CreateTableStatus::BadChoice, {DuplicatePercentRangeMessage, ""}};
  }

  // The old table goes first, so that its memory is available for the new one.
  state.Table.Reset();
  state.Table = GenerateTable(state.Random, count, percent);
  if (!state.Table) {
    // The old table is already gone here, so its listing state must go too; count and percentage
    // keep their last values, which the dialog offers again.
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

}  // namespace fixrec
