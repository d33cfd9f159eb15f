// The three result copies of the sort window by result number: block, listing state, listing
// file and the message shown while the copy does not exist.
#ifndef FIXREC_APP_CORE_RESULT_SLOTS_H
#define FIXREC_APP_CORE_RESULT_SLOTS_H

#include "app/core/sort_window.h"
#include "table/demo_state.h"

namespace fixrec {

struct ResultSlotInfo {
  TableBlock DemoState::*block;
  ListingState DemoState::*state;
  const char* listingFile;
  const char* notRunMessage;
};

inline const ResultSlotInfo& ResultSlotOf(ResultSlot slot) {
  static const ResultSlotInfo slots[3] = {
      {&DemoState::QuickResult, &DemoState::QuickState, QuickListingFile,
       "クイックソートが実行されていません！"},
      {&DemoState::PickupResult, &DemoState::PickupState, PickupListingFile,
       "ピックアップソートが実行されていません！"},
      {&DemoState::BubbleResult, &DemoState::BubbleState, BubbleListingFile,
       "バブルソートが実行されていません！"},
  };
  return slots[static_cast<int32_t>(slot)];
}

// A result is available when its copy exists and its state is not None.
inline bool ResultAvailable(const DemoState& state, ResultSlot slot) {
  const ResultSlotInfo& info = ResultSlotOf(slot);
  return !(state.*info.block).empty() && state.*info.state != ListingState::None;
}

}  // namespace fixrec

#endif  // FIXREC_APP_CORE_RESULT_SLOTS_H
