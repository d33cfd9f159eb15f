// Fast quick sort: every record's keys become one normalized key (optionally with a tie
// index that fixes the order of equal records); the normalized keys are sorted by the
// mean-of-eight partition, and each record is then moved once into its place.
//
// Instead of pointers, the partition exchanges positions that carry a record's index with
// its key (narrow keys) or with the key's top eight bytes (wide keys). Every comparison has
// the outcome a comparison through pointers would have, and every exchange is the same, so
// the order that comes out is exactly the pointer sort's, while the comparisons mostly read
// memory in sequence.
#include "sortlib/key_forms.h"
#include "sortlib/range_partition.h"
#include "sortlib/sort_internal.h"
#include "sortlib/sorted_indices.h"

namespace fixrec::sort {
namespace {

constexpr uint32_t Cleared = UINT32_MAX;  // an index no table can have
constexpr uint32_t MovedMark = 0x80000000u;

inline void SwapKeys(uint8_t* a, uint8_t* b, size_t width4) {
  size_t k = 0;
  for (; k + 8 <= width4; k += 8) {
    const uint64_t x = Load64(a + k);
    const uint64_t y = Load64(b + k);
    Store64(a + k, y);
    Store64(b + k, x);
  }
  if (k < width4) {
    const uint32_t x = Load32(a + k);
    const uint32_t y = Load32(b + k);
    Store32(a + k, y);
    Store32(b + k, x);
  }
}

// Narrow keys move through the partition together with their record's index: the
// comparisons then read keys in sequence, and an exchange moves only a few words.
class InlineKeys {
 public:
  using Pivot = const uint8_t*;

  InlineKeys(uint8_t* keys, uint32_t* indices, size_t width4)
      : keys_(keys), indices_(indices), width4_(width4) {}

  const uint8_t* KeyAt(size_t position) const { return keys_ + position * width4_; }
  Pivot MakePivot(const uint8_t* key) const { return key; }
  bool SortsBefore(size_t i, size_t j) const { return KeySortsBefore(KeyAt(i), KeyAt(j), width4_); }
  bool SortsBeforePivot(size_t i, Pivot pivot) const {
    return KeySortsBefore(KeyAt(i), pivot, width4_);
  }
  bool SortsAfterPivot(size_t i, Pivot pivot) const {
    return KeySortsAfter(KeyAt(i), pivot, width4_);
  }
  void Exchange(size_t i, size_t j) {
    SwapKeys(keys_ + i * width4_, keys_ + j * width4_, width4_);
    std::swap(indices_[i], indices_[j]);
  }
  // The index of the record whose key stands at each position, in position order.
  uint32_t* Indices(size_t) { return indices_; }

 private:
  uint8_t* keys_;
  uint32_t* indices_;
  size_t width4_;
};

// Wide keys stay where they were built; a position holds the key's top eight bytes and
// its record's index, and the rest of the key is read only when the top bytes are equal.
class PrefixedKeys {
 public:
  struct Entry {
    uint32_t high, low, index;  // the key's top two words, then where the key is
  };
  struct Pivot {
    uint64_t prefix;
    const uint8_t* key;
  };

  PrefixedKeys(const uint8_t* keys, Entry* entries, size_t width4)
      : keys_(keys), entries_(entries), width4_(width4) {}

  void Fill(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const uint64_t prefix = Load64(keys_ + i * width4_ + width4_ - 8);
      entries_[i] = {static_cast<uint32_t>(prefix >> 32), static_cast<uint32_t>(prefix),
                     static_cast<uint32_t>(i)};
    }
  }
  const uint8_t* KeyAt(size_t position) const {
    return keys_ + size_t{entries_[position].index} * width4_;
  }
  Pivot MakePivot(const uint8_t* key) const { return {Load64(key + width4_ - 8), key}; }
  bool SortsBefore(size_t i, size_t j) const {
    const uint64_t a = Prefix(entries_[i]);
    const uint64_t b = Prefix(entries_[j]);
    if (a != b) return a > b;
    return KeySortsBefore(KeyAt(i), KeyAt(j), width4_ - 8);
  }
  bool SortsBeforePivot(size_t i, const Pivot& pivot) const {
    const uint64_t a = Prefix(entries_[i]);
    if (a != pivot.prefix) return a > pivot.prefix;
    return KeySortsBefore(KeyAt(i), pivot.key, width4_ - 8);
  }
  bool SortsAfterPivot(size_t i, const Pivot& pivot) const {
    const uint64_t a = Prefix(entries_[i]);
    if (a != pivot.prefix) return a < pivot.prefix;
    return KeySortsAfter(KeyAt(i), pivot.key, width4_ - 8);
  }
  void Exchange(size_t i, size_t j) { std::swap(entries_[i], entries_[j]); }
  // Packs the indices to the front of the entries' own memory: index p lands at byte 4p,
  // never beyond entry p, which has been read by then.
  uint32_t* Indices(size_t count) {
    auto* indices = reinterpret_cast<uint32_t*>(entries_);
    for (size_t p = 0; p < count; ++p) {
      Store32(reinterpret_cast<uint8_t*>(entries_) + 4 * p, entries_[p].index);
    }
    return indices;
  }

 private:
  static uint64_t Prefix(const Entry& e) { return (uint64_t{e.high} << 32) | e.low; }

  const uint8_t* keys_;
  Entry* entries_;
  size_t width4_;
};

// From this width on the keys stay in place and only prefixes and indices move.
constexpr size_t PrefixedWidth = 16;

// The shared partition over the positions of a key layout, keys decreasing from the first
// position to the last; bounds and pivots are normalized keys of W4 bytes.
template <class Layout>
class KeySorter {
 public:
  using Pivot = typename Layout::Pivot;

  KeySorter(Layout& layout, uint8_t* samples, size_t width4, size_t cutoff)
      : layout_(layout), samples_(samples), width4_(width4), cutoff_(cutoff) {}

  size_t BoundSize() const { return width4_; }
  uint8_t* Samples() const { return samples_; }
  size_t SlotWidth() const { return width4_; }
  size_t MeanWidth() const { return width4_; }
  void SampleKey(uint8_t* slot, size_t position) const {
    std::memcpy(slot, layout_.KeyAt(position), width4_);
  }
  void BoundToSlot(uint8_t* slot, const uint8_t* bound) const { std::memcpy(slot, bound, width4_); }
  void SlotToBound(uint8_t* bound, const uint8_t* slot) const { std::memcpy(bound, slot, width4_); }
  bool BoundSortsBefore(const uint8_t* x, const uint8_t* y) const {
    return KeySortsBefore(x, y, width4_);
  }
  bool BoundSortsAfter(const uint8_t* x, const uint8_t* y) const {
    return KeySortsAfter(x, y, width4_);
  }
  bool SameBoundKeys(const uint8_t* x, const uint8_t* y) const {
    return SameNormalizedKey(x, y, width4_);
  }

  Pivot MakePivot(const uint8_t* bound) const { return layout_.MakePivot(bound); }
  bool SortsBeforePivot(size_t position, const Pivot& pivot) const {
    return layout_.SortsBeforePivot(position, pivot);
  }
  bool SortsAfterPivot(size_t position, const Pivot& pivot) const {
    return layout_.SortsAfterPivot(position, pivot);
  }
  void Exchange(size_t i, size_t j) { layout_.Exchange(i, j); }

  // Selection sort of a small range: for each position the first strictly greatest key.
  void PickupRange(size_t start, size_t n) {
    for (size_t i = start; i + 1 < start + n; ++i) {
      size_t best = i;
      for (size_t j = i + 1; j < start + n; ++j) {
        if (layout_.SortsBefore(j, best)) best = j;
      }
      if (best != i) layout_.Exchange(i, best);
    }
  }

  // Finishes a range of at most the cutoff; false when it needs partitioning.
  bool SortSmall(size_t start, size_t count) {
    if (count > cutoff_) return false;
    PickupRange(start, count);
    return true;
  }

 private:
  Layout& layout_;
  uint8_t* samples_;
  size_t width4_;
  size_t cutoff_;
};

// Sorts the positions of a layout; 0 or -14.
template <class Layout>
int32_t SortPositions(Layout& layout, uint8_t* samples, size_t width4, size_t count, size_t cutoff,
                      const uint8_t* firstBound, const uint8_t* lastBound) {
  KeySorter<Layout> sorter(layout, samples, width4, cutoff);
  if (count <= cutoff) {
    sorter.PickupRange(0, count);
    return SORT_OK;
  }
  return SortRangeByPartition(sorter, 0, count, firstBound, lastBound);
}

// Rewrites the marks equal to `from` to `to`, flagged so that a later move in the same
// pass cannot match them again.
inline void MoveMarks(int32_t* marks, int32_t markCount, uint32_t from, uint32_t to) {
  for (int32_t m = 0; m < markCount; ++m) {
    if (static_cast<uint32_t>(marks[m]) == from) {
      marks[m] = static_cast<int32_t>(to | MovedMark);
    }
  }
}

// Moves record indices[p] to position p for every p, one cycle of the permutation at a
// time, and rewrites the marks. Needs one record buffer; returns -14, with nothing
// moved, when it cannot be obtained.
int32_t ApplyPermutation(uint32_t* indices, uint8_t* table, size_t recordLength, size_t recordCount,
                         int32_t* marks, int32_t markCount) {
  WorkArea buffer = ObtainWorkArea(recordLength);
  if (!buffer) return SORT_OUT_OF_MEMORY;
  for (size_t i = 0; i < recordCount; ++i) {
    if (indices[i] == Cleared) continue;
    std::memcpy(buffer.get(), table + i * recordLength, recordLength);
    size_t hole = i;
    size_t j = indices[i];
    indices[i] = Cleared;
    while (j != i) {
      std::memcpy(table + hole * recordLength, table + j * recordLength, recordLength);
      MoveMarks(marks, markCount, static_cast<uint32_t>(j), static_cast<uint32_t>(hole));
      hole = j;
      j = indices[hole];
      indices[hole] = Cleared;
    }
    std::memcpy(table + hole * recordLength, buffer.get(), recordLength);
    MoveMarks(marks, markCount, static_cast<uint32_t>(i), static_cast<uint32_t>(hole));
  }
  buffer.reset();
  for (int32_t m = 0; m < markCount; ++m) {
    marks[m] = static_cast<int32_t>(static_cast<uint32_t>(marks[m]) & ~MovedMark);
  }
  return SORT_OK;
}

// Builds the normalized key of every record (tie index in the lowest four bytes when
// asked) and copies the greatest and the smallest into the two bounds.
void BuildKeys(const SortContext& context, int32_t tieOrder, uint8_t* keys, size_t width4,
               uint8_t* firstBound, uint8_t* lastBound) {
  const size_t tieBytes = tieOrder != 0 ? 4 : 0;
  size_t largest = 0;
  size_t smallest = 0;
  for (size_t i = 0; i < context.recordCount; ++i) {
    uint8_t* slot = keys + i * width4;
    if (tieBytes != 0) {
      const uint32_t tie = tieOrder < 0 ? ~static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
      Store32(slot, tie);
    }
    NormalizeKeys(context, slot + tieBytes, context.table + i * context.recordLength,
                  width4 - tieBytes);
    if (KeySortsBefore(slot, keys + largest * width4, width4)) largest = i;
    if (KeySortsAfter(slot, keys + smallest * width4, width4)) smallest = i;
  }
  std::memcpy(firstBound, keys + largest * width4, width4);
  std::memcpy(lastBound, keys + smallest * width4, width4);
}

}  // namespace
}  // namespace fixrec::sort

namespace fixrec::sort {

int32_t SortRecordIndices(const SortContext& context, int32_t tieOrder, size_t cutoff,
                          SortedIndices& sorted) {
  const size_t width4 = RoundUpToFour(context.keyWidth + (tieOrder != 0 ? 4 : 0));
  const size_t count = context.recordCount;

  WorkArea samples = ObtainWorkArea(8 * width4);
  if (!samples) return SORT_OUT_OF_MEMORY;
  WorkArea bounds = ObtainWorkArea(2 * width4);
  if (!bounds) return SORT_OUT_OF_MEMORY;
  WorkArea keyArray = ObtainWorkArea(count * width4);
  if (!keyArray) return SORT_OUT_OF_MEMORY;
  const bool prefixed = width4 >= PrefixedWidth;
  WorkArea positions =
      ObtainWorkArea(count * (prefixed ? sizeof(PrefixedKeys::Entry) : sizeof(uint32_t)));
  if (!positions) return SORT_OUT_OF_MEMORY;

  uint8_t* firstBound = bounds.get();
  uint8_t* lastBound = firstBound + width4;
  BuildKeys(context, tieOrder, keyArray.get(), width4, firstBound, lastBound);

  int32_t status;
  uint32_t* indices;
  if (prefixed) {
    PrefixedKeys layout(keyArray.get(), reinterpret_cast<PrefixedKeys::Entry*>(positions.get()),
                        width4);
    layout.Fill(count);
    status = SortPositions(layout, samples.get(), width4, count, cutoff, firstBound, lastBound);
    indices = layout.Indices(count);
  } else {
    indices = reinterpret_cast<uint32_t*>(positions.get());
    for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint32_t>(i);
    InlineKeys layout(keyArray.get(), indices, width4);
    status = SortPositions(layout, samples.get(), width4, count, cutoff, firstBound, lastBound);
  }
  if (status != SORT_OK) return status;
  sorted.area = std::move(positions);
  sorted.indices = indices;
  return SORT_OK;
}

}  // namespace fixrec::sort

extern "C" int32_t QuickSortFastKeys(void* table, int32_t recordLength, int32_t recordCount,
                                     int32_t keyCount, const SortKey* keys, int32_t markCount,
                                     int32_t* marks, int32_t tieOrder, int32_t pickupCutoff) {
  using namespace fixrec::sort;
  if (const int32_t status =
          CheckSortParameters(table, recordLength, recordCount, keyCount, keys, markCount, marks);
      status != SORT_OK) {
    return status;
  }
  if (const int32_t status = CheckTieOrder(tieOrder); status != SORT_OK) return status;
  if (const int32_t status = CheckPickupCutoff(pickupCutoff); status != SORT_OK) return status;
  const SortContext context =
      MakeRecordContext(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  SortedIndices sorted;
  const int32_t sortStatus =
      SortRecordIndices(context, tieOrder, static_cast<size_t>(pickupCutoff), sorted);
  if (sortStatus != SORT_OK) return sortStatus;  // the table and marks are untouched
  return ApplyPermutation(sorted.indices, context.table, context.recordLength, context.recordCount,
                          context.marks, context.markCount);
}

extern "C" int32_t QuickSortFast1(void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t p1, int32_t l1, int32_t t1, int32_t d1, int32_t* marks,
                                  int32_t tieOrder, int32_t pickupCutoff) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}}, marks);
  return QuickSortFastKeys(table, recordLength, recordCount, form.keyCount, form.keys,
                           form.markCount, form.marks, tieOrder, pickupCutoff);
}

extern "C" int32_t QuickSortFast2(void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t p1, int32_t l1, int32_t t1, int32_t d1, int32_t p2,
                                  int32_t l2, int32_t t2, int32_t d2, int32_t* marks,
                                  int32_t tieOrder, int32_t pickupCutoff) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}}, marks);
  return QuickSortFastKeys(table, recordLength, recordCount, form.keyCount, form.keys,
                           form.markCount, form.marks, tieOrder, pickupCutoff);
}

extern "C" int32_t QuickSortFast3(void* table, int32_t recordLength, int32_t recordCount,
                                  int32_t p1, int32_t l1, int32_t t1, int32_t d1, int32_t p2,
                                  int32_t l2, int32_t t2, int32_t d2, int32_t p3, int32_t l3,
                                  int32_t t3, int32_t d3, int32_t* marks, int32_t tieOrder,
                                  int32_t pickupCutoff) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}, {p3, l3, t3, d3}}, marks);
  return QuickSortFastKeys(table, recordLength, recordCount, form.keyCount, form.keys,
                           form.markCount, form.marks, tieOrder, pickupCutoff);
}
