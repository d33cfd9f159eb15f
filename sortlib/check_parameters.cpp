// Argument checks shared by every sort entry, in the order of the result codes.
#include "sortlib/sort_internal.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {

int32_t CheckSortKey(const SortKey& key, int32_t recordLength) {
  if (key.position < 0 || key.position > recordLength) return SORT_KEY_OUTSIDE_RECORD;
  if (key.length <= 0 || key.length > recordLength) return SORT_BAD_KEY_LENGTH;
  // Both terms are at most recordLength (<= 1 MiB) here, so the sum cannot overflow.
  if (key.position + key.length > recordLength) return SORT_KEY_OUTSIDE_RECORD;
  if (key.direction != SORT_ASCENDING && key.direction != SORT_DESCENDING) {
    return SORT_BAD_KEY_DIRECTION;
  }
  if (key.type < SORT_KEY_UNSIGNED || key.type > SORT_KEY_CHARACTERS) return SORT_BAD_KEY_TYPE;
  return SORT_OK;
}

int32_t CheckTable(const void* table, int32_t recordLength, int32_t recordCount) {
  if (table == nullptr) return SORT_NULL_TABLE;
  if (recordLength <= 0 || recordLength > SORT_MAX_RECORD_LENGTH) return SORT_BAD_RECORD_LENGTH;
  if (recordCount <= 0) return SORT_BAD_RECORD_COUNT;
  return SORT_OK;
}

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
  if (markCount < -1 || markCount > SORT_MAX_MARK_COUNT) return SORT_BAD_MARK_COUNT;
  if (markCount != 0 && marks == nullptr) return SORT_BAD_MARK_POINTER;
  for (int32_t m = 0; m < markCount; ++m) {
    if (marks[m] < 0) return SORT_BAD_MARK_VALUE;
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

int32_t CheckThreadCount(int32_t threadCount) {
  return threadCount < 0 || threadCount > SORT_MAX_THREAD_COUNT ? SORT_BAD_THREAD_COUNT : SORT_OK;
}

size_t ThreadsFor(int32_t threadCount) {
  return threadCount == 0 ? MachineThreads() : static_cast<size_t>(threadCount);
}

size_t KeyWidth(const SortKey* keys, int32_t keyCount) {
  size_t width = 0;
  for (int32_t k = 0; k < keyCount; ++k) width += static_cast<size_t>(keys[k].length);
  return width;
}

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
