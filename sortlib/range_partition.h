// The partition shared by both quick sorts: the pivot choice, the partition of one range
// and the recursion over the levels. A sorter works on positions (records, or normalized
// keys with their record's index) and on bounds and pivots (record images, or normalized
// keys); this driver holds every step that does not depend on which. It recurses into the
// smaller part and loops on the larger, so the nesting stays logarithmic in the range's
// length whatever the key values, and the parts, being disjoint, come out as the plain
// recursion would leave them.
#ifndef FIXREC_SORTLIB_RANGE_PARTITION_H
#define FIXREC_SORTLIB_RANGE_PARTITION_H

#include "sortlib/sort_internal.h"

namespace fixrec::sort {

// Sorter provides:
//   size_t BoundSize()                      bytes of one bound or pivot
//   uint8_t* Samples()                      eight normalized-key slots ...
//   size_t SlotWidth()                      ... of W4 bytes each
//   size_t MeanWidth()                      bytes through which AddOne carries
//   void SampleKey(slot, position)          the normalized key of a position into a slot
//   void BoundToSlot(slot, bound)           the normalized key of a bound into a slot
//   void SlotToBound(bound, slot, rounding) a bound carrying a slot's normalized key, or
//                                           when bounds are record images, the nearest
//                                           key that fields can carry on the rounding's
//                                           side (MoveToFieldValues)
//   bool BoundSortsBefore(x, y), BoundSortsAfter(x, y), SameBoundKeys(x, y)
//   Pivot MakePivot(bound)                  what the scans compare positions with
//   bool SortsBeforePivot(position, pivot), SortsAfterPivot(position, pivot)
//   void Exchange(i, j)                     swaps two positions (and what follows them)
//   bool SortSmall(start, n)                finishes a range of at most the cutoff; false
//                                           when the range is larger

// Slot 0 holds M: P := M and Q := M + 1, carried through the sorter's mean width. A
// record sorts before P when its key is above M, and after Q when it is not above M:
// P rounds down and Q up where M or M + 1 is no key of a record.
template <class Sorter>
void WriteMeanAndNext(Sorter& sorter, uint8_t* p, uint8_t* q) {
  uint8_t* slots = sorter.Samples();
  sorter.SlotToBound(p, slots, Rounding::Down);
  AddOne(slots, sorter.MeanWidth());
  sorter.SlotToBound(q, slots, Rounding::Up);
}

// P := the mean of the keys of eight positions sampled evenly over [start, start + n),
// Q := P + 1. When P does not sort after the first bound or Q does not sort before the
// last (all eight samples carry the first bound's keys), the midpoint of the two bounds
// is taken instead, untested.
template <class Sorter>
void ChoosePivots(Sorter& sorter, size_t start, size_t n, const uint8_t* first, const uint8_t* last,
                  uint8_t* p, uint8_t* q) {
  uint8_t* slots = sorter.Samples();
  const size_t width4 = sorter.SlotWidth();
  for (size_t k = 0; k < 8; ++k) sorter.SampleKey(slots + k * width4, start + k * (n - 1) / 8);
  MeanOfEight(slots, width4);
  WriteMeanAndNext(sorter, p, q);
  if (sorter.BoundSortsAfter(p, first) && sorter.BoundSortsBefore(q, last)) return;
  sorter.BoundToSlot(slots, first);
  sorter.BoundToSlot(slots + width4, last);
  MeanOfTwo(slots, width4);
  WriteMeanAndNext(sorter, p, q);
}

// Moves the positions of [start, start + n) that sort before P to the front and returns
// their number; the positions after them do not sort before P. The scans meet at most
// once per position, and positions that sort neither before P nor after Q are exchanged.
template <class Sorter>
size_t Partition(Sorter& sorter, size_t start, size_t n, const uint8_t* p, const uint8_t* q) {
  const auto pivotP = sorter.MakePivot(p);
  const auto pivotQ = sorter.MakePivot(q);
  size_t i = start;
  size_t j = start + n - 1;
  for (;;) {
    while (sorter.SortsBeforePivot(i, pivotP)) {
      ++i;
      if (j < i) return i - start;
    }
    while (sorter.SortsAfterPivot(j, pivotQ)) {
      if (j == i) return i - start;  // j would drop below i
      --j;
    }
    sorter.Exchange(i, j);
    ++i;
    if (j == 0 || j - 1 < i) return i - start;
    --j;
  }
}

// Sorts positions [start, start + n) whose keys lie between the two bounds (no position
// sorts before firstBound or after lastBound); returns SORT_OK or SORT_OUT_OF_MEMORY when the area
// of a level cannot be obtained (the positions are then a permutation of what they were).
template <class Sorter>
int32_t SortRangeByPartition(Sorter& sorter, size_t start, size_t n, const uint8_t* firstBound,
                             const uint8_t* lastBound) {
  const size_t size = sorter.BoundSize();
  WorkArea area = ObtainWorkArea(4 * size);  // [first bound, last bound, P, Q] of this level
  if (!area) return SORT_OUT_OF_MEMORY;
  uint8_t* first = area.get();
  uint8_t* last = first + size;
  uint8_t* p = last + size;
  uint8_t* q = p + size;
  std::memcpy(first, firstBound, size);
  std::memcpy(last, lastBound, size);
  std::memset(p, 0, 2 * size);

  for (;;) {
    ChoosePivots(sorter, start, n, first, last, p, q);
    const size_t split = Partition(sorter, start, n, p, q);
    const size_t rightStart = start + split;
    const size_t rightCount = n - split;
    // A part whose bounds carry equal keys holds only records of those keys.
    const bool leftDone = sorter.SameBoundKeys(first, q) || sorter.SortSmall(start, split);
    const bool rightDone =
        sorter.SameBoundKeys(p, last) || sorter.SortSmall(rightStart, rightCount);
    bool loopOnRight;
    if (leftDone && rightDone) return SORT_OK;
    if (leftDone || rightDone) {
      loopOnRight = leftDone;
    } else if (split <= rightCount) {
      if (const int32_t status = SortRangeByPartition(sorter, start, split, first, q);
          status != SORT_OK) {
        return status;
      }
      loopOnRight = true;
    } else {
      if (const int32_t status = SortRangeByPartition(sorter, rightStart, rightCount, p, last);
          status != SORT_OK) {
        return status;
      }
      loopOnRight = false;
    }
    if (loopOnRight) {  // bounds P and last
      std::memcpy(first, p, size);
      start = rightStart;
      n = rightCount;
    } else {  // bounds first and Q
      std::memcpy(last, q, size);
      n = split;
    }
  }
}

}  // namespace fixrec::sort

#endif  // FIXREC_SORTLIB_RANGE_PARTITION_H
