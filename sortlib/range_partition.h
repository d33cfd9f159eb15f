// The partition recursion shared by both quick sorts. A sorter partitions a range of
// positions around a pivot P and its successor Q (P + 1) computed from the range's two
// bounds; this driver walks the levels. It recurses into the smaller part and loops on
// the larger, so the nesting stays logarithmic in the range's length whatever the key
// values, and the parts, being disjoint, come out as the plain recursion would leave them.
#pragma once

#include "sortlib/sort_internal.h"

namespace fixrec::sort {

// Sorter provides:
//   size_t BoundSize()                       bytes of one bound or pivot
//   void ChoosePivots(start, n, first, last, p, q)
//   size_t Partition(start, n, p, q)         number of positions that sort before P
//   int32_t CompareBounds(x, y)              +1 / 0 / -1 like CompareRecords
//   bool SortSmall(start, n)                 finishes a range of at most the cutoff
// Sorts positions [start, start + n) whose keys lie between the two bounds; returns 0 or
// -14 when the area of a level cannot be obtained (the positions are then a
// permutation of what they were).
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
    sorter.ChoosePivots(start, n, first, last, p, q);
    const size_t split = sorter.Partition(start, n, p, q);
    const size_t rightStart = start + split;
    const size_t rightCount = n - split;
    // A part whose bounds carry equal keys holds only records of those keys.
    const bool leftDone = sorter.CompareBounds(first, q) == 0 || sorter.SortSmall(start, split);
    const bool rightDone =
        sorter.CompareBounds(p, last) == 0 || sorter.SortSmall(rightStart, rightCount);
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
