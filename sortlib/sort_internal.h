// Internals shared by the sort library's families: the per-call context, record
// comparison, parameter checks, normalized keys and their arithmetic, record
// swapping with mark updates, and the allocation seam. Not installed.
#ifndef FIXREC_SORTLIB_SORT_INTERNAL_H
#define FIXREC_SORTLIB_SORT_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/allocation_hooks.h"
#include "common/byte_loads.h"
#include "sortlib/sortlib.h"

namespace fixrec::sort {

// Filled once per call and handed to every internal routine of that call.
struct SortContext {
  uint8_t* table = nullptr;  // first record
  size_t recordLength = 0;   // bytes per record
  size_t recordCount = 0;
  int32_t keyCount = 0;
  const SortKey* keys = nullptr;
  int32_t markCount = 0;  // number of marks to follow (never negative here)
  int32_t* marks = nullptr;
  uint8_t* sampleArea = nullptr;  // eight normalized-key slots (quick sort only)
  size_t keyWidth = 0;            // W: the sum of the key lengths
  int32_t pickupCutoff = 32;
};

// ---- Allocation seam -------------------------------------------------------
// Every work area of the library comes from AllocateWorkArea and goes back
// through ReleaseWorkArea. Returns null on failure; never throws.
void* AllocateWorkArea(size_t bytes);
void ReleaseWorkArea(void* area);

// Replaces the allocation pair (null restores malloc and free); for tests of the
// failure paths and for measuring. See common/allocation_hooks.h.
void SetAllocationHooks(AllocateHook allocate, ReleaseHook release);

struct WorkAreaDeleter {
  void operator()(void* area) const { ReleaseWorkArea(area); }
};
// Owns one work area; released on every path out of the scope.
using WorkArea = std::unique_ptr<uint8_t[], WorkAreaDeleter>;
inline WorkArea ObtainWorkArea(size_t bytes) {
  return WorkArea(static_cast<uint8_t*>(AllocateWorkArea(bytes)));
}

// ---- Parameters --------------------------------------------------------------
// Each returns 0 or the first failing check's code, in the documented order. A sort
// entry runs CheckSortParameters, then the checks of its own options: the fast quick
// sort the tie order, then the cutoff; the quick sort the cutoff alone.

// The table alone (-1 .. -3).
int32_t CheckTable(const void* table, int32_t recordLength, int32_t recordCount);
// The table and its key list (-1 .. -8): what every family, the order check included,
// needs before it may read the table.
int32_t CheckTableAndKeys(const void* table, int32_t recordLength, int32_t recordCount,
                          int32_t keyCount, const SortKey* keys);
// The per-key checks alone (-5 .. -8 or 0).
int32_t CheckSortKey(const SortKey& key, int32_t recordLength);
// Everything every sort takes (-1 .. -11): the table, the keys, then the marks.
int32_t CheckSortParameters(const void* table, int32_t recordLength, int32_t recordCount,
                            int32_t keyCount, const SortKey* keys, int32_t markCount,
                            const int32_t* marks);
// The first record (from the top) with a key whose field is no value of its type, and
// that key's index: SORT_BAD_FIELD with both set, or SORT_OK. Checked keys only.
int32_t FindBadField(const SortContext& context, size_t& record, int32_t& key);
// SORT_BAD_FIELD when some field is bad, else SORT_OK: every entry's last check.
inline int32_t CheckFields(const SortContext& context) {
  size_t record;
  int32_t key;
  return FindBadField(context, record, key);
}
// The options of the quick sorts: -12 or 0, and -13 or 0.
int32_t CheckTieOrder(int32_t tieOrder);
int32_t CheckPickupCutoff(int32_t pickupCutoff);
// The thread count of the entries that take one (SORT_BAD_THREAD_COUNT or 0), and the threads it
// asks for: 0 means one per processor online.
int32_t CheckThreadCount(int32_t threadCount);
size_t ThreadsFor(int32_t threadCount);

// Sum of the key lengths (W).
size_t KeyWidth(const SortKey* keys, int32_t keyCount);
inline size_t RoundUpToFour(size_t width) { return (width + 3) & ~size_t{3}; }

// ---- Comparison ----------------------------------------------------------------
// +1 when the little-endian unsigned integer a is greater, -1 when smaller, 0 when equal.
int32_t CompareUnsignedBytes(const uint8_t* a, const uint8_t* b, size_t n);
// +1 when the n key bytes at a hold the greater value of the type (SORT_KEY_...), -1
// when the smaller, 0 when equal; the direction is the caller's to apply.
int32_t CompareKeyValues(int32_t type, const uint8_t* a, const uint8_t* b, size_t n);
// memcmp's sign: -1 when record a belongs before record b, +1 when after, 0 when all keys
// are equal.
int32_t CompareRecords(const SortContext& context, const uint8_t* a, const uint8_t* b);

// The three readings of CompareRecords, named so that no caller spells a bare +1 or -1.
inline bool SortsBefore(const SortContext& context, const uint8_t* a, const uint8_t* b) {
  return CompareRecords(context, a, b) < 0;
}
inline bool SortsAfter(const SortContext& context, const uint8_t* a, const uint8_t* b) {
  return CompareRecords(context, a, b) > 0;
}
inline bool SameKeys(const SortContext& context, const uint8_t* a, const uint8_t* b) {
  return CompareRecords(context, a, b) == 0;
}

// ---- Normalized keys -------------------------------------------------------------
// The one transform of record order: a key's field at source becomes its part of a
// normalized key at destination (key.length bytes, larger sorts first, the direction
// applied).
void TransformKey(const SortKey& key, uint8_t* destination, const uint8_t* source);
// The way back, from a part to the field. An encoded key's part must be a value's
// (see MoveToFieldValues): it is written as one good field of that value.
void RestoreKey(const SortKey& key, uint8_t* field, const uint8_t* part);
// Which side of a normalized key the nearest one that record fields can carry is taken.
enum class Rounding {
  Down,  // the largest not above it
  Up,    // the smallest not below it
};
// Moves the first keyWidth bytes of a normalized key (no tie index) to the nearest one
// that a record's fields can carry, on the given side; when that side has none, to the
// nearest on the other. A record then sorts before (after) the image RestoreKeys makes of
// the moved key exactly when its normalized key is above (below) the key first given, so a
// partition against the image is the partition against the key. Byte layout keys carry
// every part, so only encoded keys move.
void MoveToFieldValues(const SortContext& context, uint8_t* normalized, Rounding rounding);
// Writes the record's keys, transformed so that a larger unsigned value sorts first,
// key n first and key 1 most significant, then zero bytes up to paddedWidth.
void NormalizeKeys(const SortContext& context, uint8_t* destination, const uint8_t* record,
                   size_t paddedWidth);
// Writes the key fields held in a normalized key back into a record image; a key list of
// encoded keys takes a normalized key that MoveToFieldValues has moved.
void RestoreKeys(const SortContext& context, uint8_t* image, const uint8_t* normalized);
// Slot 0 := floor of the mean of slots 0..7 (MeanOfEight) or 0..1 (MeanOfTwo);
// slots are width4 bytes each, width4 a multiple of 4.
void MeanOfEight(uint8_t* slots, size_t width4);
void MeanOfTwo(uint8_t* slots, size_t width4);
// Adds 1 to the little-endian unsigned integer of width bytes; the top carry is dropped.
void AddOne(uint8_t* key, size_t width);
// Compares two normalized keys of width4 bytes (a multiple of 4) as little-endian
// unsigned integers, most significant words first: +1 when a is greater, and so sorts
// before b, -1 when smaller, 0 when equal.
inline int32_t CompareNormalized(const uint8_t* a, const uint8_t* b, size_t width4) {
  size_t end = width4;
  while (end >= 8) {
    end -= 8;
    const uint64_t x = Load64(a + end);
    const uint64_t y = Load64(b + end);
    if (x != y) return x > y ? 1 : -1;
  }
  if (end != 0) {
    const uint32_t x = Load32(a);
    const uint32_t y = Load32(b);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}
// A larger normalized key sorts first.
inline bool KeySortsBefore(const uint8_t* a, const uint8_t* b, size_t width4) {
  return CompareNormalized(a, b, width4) > 0;
}
inline bool KeySortsAfter(const uint8_t* a, const uint8_t* b, size_t width4) {
  return CompareNormalized(a, b, width4) < 0;
}
inline bool SameNormalizedKey(const uint8_t* a, const uint8_t* b, size_t width4) {
  return CompareNormalized(a, b, width4) == 0;
}

void CopyReversed(uint8_t* destination, const uint8_t* source, size_t n);
void CopyReversedComplement(uint8_t* destination, const uint8_t* source, size_t n);
void CopyComplement(uint8_t* destination, const uint8_t* source, size_t n);

// ---- Moves ---------------------------------------------------------------------
// Exchanges the contents of two non-overlapping blocks of n bytes.
void SwapBytes(uint8_t* a, uint8_t* b, size_t n);
// After records at absolute indices i and j were exchanged: a mark equal to i becomes
// j, else a mark equal to j becomes i.
inline void SwapMarks(const SortContext& context, size_t i, size_t j) {
  for (int32_t m = 0; m < context.markCount; ++m) {
    const auto value = static_cast<size_t>(context.marks[m]);
    if (value == i) {
      context.marks[m] = static_cast<int32_t>(j);
    } else if (value == j) {
      context.marks[m] = static_cast<int32_t>(i);
    }
  }
}

// Absolute index of a record inside the context's table.
inline size_t RecordIndex(const SortContext& context, const uint8_t* record) {
  return static_cast<size_t>(record - context.table) / context.recordLength;
}

// ---- Record sorts of small ranges -------------------------------------------------
void PickupRange(const SortContext& context, uint8_t* rangeStart, size_t count);
void BubbleRange(const SortContext& context, uint8_t* rangeStart, size_t count);

// Fills the fields common to every record sort from checked arguments.
SortContext MakeRecordContext(void* table, int32_t recordLength, int32_t recordCount,
                              int32_t keyCount, const SortKey* keys, int32_t markCount,
                              int32_t* marks);

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_SORT_INTERNAL_H
