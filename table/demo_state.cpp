/*
 * Puts the state shared by the demo windows back to its defaults and copies catalogue entries into
 * its sort key slots, returning 1 in both cases, so the result does not tell a caller that a field
 * number or slot was refused.
 */
#include "table/demo_state.h"

#include <ctime>

namespace fixrec {

int32_t CalendarSeconds() { return static_cast<int32_t>(std::time(nullptr)); }

int32_t ResetDemoState(DemoState& state) {
  state.Table.Reset();
  state.QuickResult.Reset();
  state.PickupResult.Reset();
  state.BubbleResult.Reset();
  state.TableState = ListingState::None;
  state.QuickState = ListingState::None;
  state.PickupState = ListingState::None;
  state.BubbleState = ListingState::None;
  state.RecordCount = DefaultRecordCount;
  state.Keys[0].position = -1;
  state.KeyCount = 0;
  state.KeySelection = 0;
  state.PickupCutoff = DefaultPickupCutoff;
  state.DuplicatePercent = DefaultDuplicatePercent;
  state.SearchCount = DefaultSearchCount;
  state.HitPercent = DefaultHitPercent;
  state.RandomSeed = CalendarSeconds();
  return 1;
}

int32_t SetSortKeyField(DemoState& state, int32_t fieldNumber, int32_t slot) {
  if (fieldNumber < 0 || fieldNumber > LastFieldNumber) return 1;
  // The slot is checked while still signed; cast to size_t, a negative one would become a huge
  // index.
  if (slot < 0 || slot >= static_cast<int32_t>(state.Keys.size())) return 1;
  const FieldInfo& field = Field(fieldNumber);
  SortKey& key = state.Keys[static_cast<size_t>(slot)];
  key.position = field.position;
  key.length = field.length;
  key.type = field.type;
  return 1;
}

}  // namespace fixrec
