// The state that both demo windows share: the current table, the sorted copies made from it,
// the key settings, the run settings and the status of each listing file.
//
// One DemoState is owned by whoever runs the program and passed by reference to the windows;
// tests build their own. Table and the three result copies are owned TableBlocks: storing a
// new block into one of them frees the block it replaces, and each block keeps the record
// count it was made with.
#ifndef FIXREC_TABLE_DEMO_STATE_H
#define FIXREC_TABLE_DEMO_STATE_H

#include <array>
#include <cstdint>

#include "sortlib/sortlib.h"
#include "table/random_source.h"
#include "table/table_block.h"
#include "table/table_record.h"

namespace fixrec {

// Whether a table or result exists and whether its listing file is current.
enum class ListingState : int32_t {
  None = 0,     // no table, or no result of this algorithm
  Pending = 1,  // present; its listing file must be (re)written before it is shown
  Listed = 2,   // present; its listing file was written since it last changed
};

inline constexpr int32_t DefaultRecordCount = 10000;
inline constexpr int32_t DefaultDuplicatePercent = 20;
inline constexpr int32_t DefaultPickupCutoff = 32;
inline constexpr int32_t DefaultSearchCount = 10000;
inline constexpr int32_t DefaultHitPercent = 20;

struct DemoState {
  TableBlock Table;         // the current table, or empty
  TableBlock QuickResult;   // copy sorted by the last quick or fast quick sort run
  TableBlock PickupResult;  // copy sorted by the last pickup sort run
  TableBlock BubbleResult;  // copy sorted by the last bubble sort run
  ListingState TableState = ListingState::None;   // Table and "NewRecord.txt"
  ListingState QuickState = ListingState::None;   // QuickResult and "QuickSortDump.txt"
  ListingState PickupState = ListingState::None;  // PickupResult and "PicUpDump.txt"
  ListingState BubbleState = ListingState::None;  // BubbleResult and "BubleDump.txt"
  int32_t RecordCount = 0;  // records in Table; also the count the record count dialog offers
  // Keys 1, 2, 3 of the sort window; slot 0 is also the search key. Position -1 marks an
  // unused slot; slot 0 with position -1 means no key is set.
  std::array<SortKey, 3> Keys{};
  // Indexed by FieldNumber 1 to 10 (entry 0 is not used): 0 if the field is no sort key, else
  // the number 1, 2 or 3 of the key that uses it. Drives the listing headers.
  std::array<int32_t, 11> KeyMarks{};
  int32_t KeyCount = 0;          // sort keys in use, 1 to 3 once keys are set
  int32_t KeySelection = 0;      // last accepted key choice of either window, 0 for none
  int32_t PickupCutoff = 0;      // pickupCutoff of the quick sorts
  int32_t DuplicatePercent = 0;  // percentage chosen in the record count dialog
  int32_t SearchCount = 0;       // searches per search run
  int32_t HitPercent = 0;        // share of search keys that must match, in percent
  int32_t RandomSeed = 0;        // seed of the search-key generation
  int32_t TieOrder = 0;          // tieOrder of the fast quick sort: -1, 0 or 1
  // The program's one random source. It lives as long as the state and the reset leaves it
  // alone; only the sort window's opening and the search runs seed it.
  RandomSource Random;
};

// Sets the defaults that every window starts from: the four blocks emptied (which frees any
// block still held) and their states None, RecordCount 10000, Keys[0].position -1, KeyCount 0,
// KeySelection 0, PickupCutoff 32, DuplicatePercent 20, SearchCount 10000, HitPercent 20 and
// RandomSeed the current calendar time in seconds. Leaves the rest of Keys[0], Keys[1],
// Keys[2], KeyMarks, TieOrder and the random source as they are. Returns 1.
int32_t ResetDemoState(DemoState& state);

// Copies the catalogue entry of fieldNumber 0 to 10 (position, length, type) into
// state.Keys[slot]; number 0 writes position -1, length -1, type 0. Any other field number,
// or a slot other than 0, 1 or 2, writes nothing. Never changes the direction. Returns 1.
int32_t SetSortKeyField(DemoState& state, int32_t fieldNumber, int32_t slot);

// The current calendar time in whole seconds, truncated to 32 bits: the seed of the random
// source when the sort window opens and of RandomSeed.
int32_t CalendarSeconds();

}  // namespace fixrec

#endif  // FIXREC_TABLE_DEMO_STATE_H
