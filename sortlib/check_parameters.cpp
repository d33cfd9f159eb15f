// Argument checks shared by every sort entry, in the order of the result codes.
#include "sortlib/key_types.h"
#include "sortlib/sort_internal.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {

// Relies on a recordLength that CheckTable has already accepted: the position and length tests
// bound both terms by it, which is what keeps the later sum within range. The first failing test
// decides the code, so a key with several faults reports just one.
int32_t CheckSortKey(const SortKey& key, int32_t recordLength) {
  // A position equal to recordLength gets past this test, but the sum test refuses it because
  // length is at least 1: with recordLength 10, position 10 and length 1 give 11 > 10.
  if (key.position < 0 || key.position > recordLength) return SORT_KEY_OUTSIDE_RECORD;
  if (key.length <= 0 || key.length > recordLength) return SORT_BAD_KEY_LENGTH;
  // Both terms are at most recordLength (<= 1 MiB) here, so the sum cannot overflow.
  if (key.position + key.length > recordLength) return SORT_KEY_OUTSIDE_RECORD;
  if (key.direction != SORT_ASCENDING && key.direction != SORT_DESCENDING) {
    return SORT_BAD_KEY_DIRECTION;
  }
  if (!IsKeyType(key.type)) return SORT_BAD_KEY_TYPE;
  if (!KeyLengthFits(key.type, key.length)) return SORT_BAD_KEY_TYPE_LENGTH;
  return SORT_OK;
}

int32_t CheckTable(const void* table, int32_t recordLength, int32_t recordCount) {
  if (table == nullptr) return SORT_NULL_TABLE;
  if (recordLength <= 0 || recordLength > SORT_MAX_RECORD_LENGTH) return SORT_BAD_RECORD_LENGTH;
  if (recordCount <= 0) return SORT_BAD_RECORD_COUNT;
  return SORT_OK;
}

// The table check must come first, because CheckSortKey measures keys against recordLength. A bad
// key is reported by its code alone, without its index.
int32_t CheckTableAndKeys(const void* table, int32_t recordLength, int32_t recordCount,
                          int32_t keyCount, const SortKey* keys) {
  if (const int32_t status = CheckTable(table, recordLength, recordCount); status != SORT_OK) {
    return status;
  }
  // A null key array with a positive count is refused like a bad count rather than read.
  if (keyCount <= 0 || keyCount > SORT_MAX_KEY_COUNT || keys == nullptr) return SORT_BAD_KEY_COUNT;
  for (int32_t k = 0; k < keyCount; ++k) {
    if (const int32_t status = CheckSortKey(keys[k], recordLength); status != SORT_OK) {
      return status;
    }
  }
  return SORT_OK;
}

int32_t CheckSortParameters(const void* table, int32_t recordLength, int32_t recordCount,
                            int32_t keyCount, const SortKey* keys, int32_t markCount,
                            const int32_t* marks) {
  if (const int32_t status = CheckTableAndKeys(table, recordLength, recordCount, keyCount, keys);
      status != SORT_OK) {
    return status;
  }
  // A markCount of -1 is accepted and still needs a non-null marks pointer, though the loop below
  // then runs zero times and MakeRecordContext stores the count as 0.
  if (markCount < -1 || markCount > SORT_MAX_MARK_COUNT) return SORT_BAD_MARK_COUNT;
  if (markCount != 0 && marks == nullptr) return SORT_BAD_MARK_POINTER;
  for (int32_t m = 0; m < markCount; ++m) {
    if (marks[m] < 0) return SORT_BAD_MARK_VALUE;
  }
  return SORT_OK;
}

// Only keys that can hold a bad field are read; without one the table is not read.
int32_t FindBadField(const SortContext& context, size_t& record, int32_t& key) {
  // Holds key indices rather than keys, so the caller learns the position in its own list. The
  // array is large enough as long as keyCount has passed CheckTableAndKeys.
  int32_t checked[SORT_MAX_KEY_COUNT];
  int32_t checkedCount = 0;
  for (int32_t k = 0; k < context.keyCount; ++k) {
    if (CanHoldBadField(context.keys[k].type)) checked[checkedCount++] = k;
  }
  if (checkedCount == 0) return SORT_OK;
  const uint8_t* fields = context.table;
  // Records form the outer loop, so the earliest bad record wins, then its lowest key index: if
  // record 3 fails on key 1 and record 5 on key 0, the result is 3 and 1.
  for (size_t i = 0; i < context.recordCount; ++i, fields += context.recordLength) {
    for (int32_t c = 0; c < checkedCount; ++c) {
      const SortKey& k = context.keys[checked[c]];
      if (!IsGoodField(k.type, fields + k.position, static_cast<size_t>(k.length))) {
        // The two outputs are written on this path alone; on SORT_OK they keep what the caller put
        // there.
        record = i;
        key = checked[c];
        return SORT_BAD_FIELD;
      }
    }
  }
  return SORT_OK;
}

int32_t CheckTieOrder(int32_t tieOrder) {
  return tieOrder < -1 || tieOrder > 1 ? SORT_BAD_TIE_ORDER : SORT_OK;
}

int32_t CheckPickupCutoff(int32_t pickupCutoff) {
  return pickupCutoff < SORT_MIN_PICKUP_CUTOFF || pickupCutoff > SORT_MAX_PICKUP_CUTOFF
             ? SORT_BAD_PICKUP_CUTOFF
             : SORT_OK;
}

// Zero passes because ThreadsFor turns it into the machine's thread count.
int32_t CheckThreadCount(int32_t threadCount) {
  return threadCount < 0 || threadCount > SORT_MAX_THREAD_COUNT ? SORT_BAD_THREAD_COUNT : SORT_OK;
}

// Call after CheckThreadCount, since a negative count would become a huge size_t in the cast.
size_t ThreadsFor(int32_t threadCount) {
  return threadCount == 0 ? MachineThreads() : static_cast<size_t>(threadCount);
}

// Overlapping keys count in full, so the width can exceed the record length: two keys of length 6
// in an 8-byte record give 12.
size_t KeyWidth(const SortKey* keys, int32_t keyCount) {
  size_t width = 0;
  for (int32_t k = 0; k < keyCount; ++k) width += static_cast<size_t>(keys[k].length);
  return width;
}

// Expects checked arguments, as the casts to size_t would turn negatives into huge values. The
// context borrows table, keys and marks, which must outlive it.
SortContext MakeRecordContext(void* table, int32_t recordLength, int32_t recordCount,
                              int32_t keyCount, const SortKey* keys, int32_t markCount,
                              int32_t* marks) {
  SortContext context;
  context.table = static_cast<uint8_t*>(table);
  context.recordLength = static_cast<size_t>(recordLength);
  context.recordCount = static_cast<size_t>(recordCount);
  context.keyCount = keyCount;
  context.keys = keys;
  context.markCount = markCount > 0 ? markCount : 0;  // -1 follows nothing
  context.marks = marks;
  context.keyWidth = KeyWidth(keys, keyCount);
  return context;
}

}  // namespace fixrec::sort

extern "C" int32_t SortFindBadField(const void* table, int32_t recordLength, int32_t recordCount,
                                    const SortKey* keys, int32_t keyCount, int64_t* record,
                                    int32_t* key) {
  using namespace fixrec::sort;
  // On an argument error the function returns here and leaves record and key unwritten.
  if (const int32_t status = CheckTableAndKeys(table, recordLength, recordCount, keyCount, keys);
      status != SORT_OK) {
    return status;
  }
  // The search only reads through the context's table pointer.
  const SortContext context = MakeRecordContext(const_cast<void*>(table), recordLength, recordCount,
                                                keyCount, keys, 0, nullptr);
  size_t badRecord = 0;
  int32_t badKey = -1;
  const int32_t status = FindBadField(context, badRecord, badKey);
  // Either output pointer may be null when the caller does not want that index; -1 means no bad
  // field was found.
  if (record != nullptr) *record = status == SORT_OK ? -1 : static_cast<int64_t>(badRecord);
  if (key != nullptr) *key = status == SORT_OK ? -1 : badKey;
  return status;
}
