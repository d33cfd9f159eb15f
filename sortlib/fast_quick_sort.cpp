// Fast quick sort: every record's keys become one normalized key; the normalized keys are
// sorted, and each record is then moved once into its place. A table already in order, or
// in the reverse order, is found in one pass and costs no more. Otherwise a stable radix
// sort gives the order; tie order 0, which leaves equal keys to the library, shares tie
// -1's. Only when the radix sort cannot have its memory does tie order 0 fall back to the
// mean-of-eight partition below, which needs less and whose exchanges order equal keys.
//
// Instead of pointers, the partition exchanges positions that carry a record's index with
// its key (narrow keys) or with the key's top eight bytes (wide keys). Every comparison has
// the outcome a comparison through pointers would have, and every exchange is the same, so
// the order that comes out is exactly the pointer sort's, while the comparisons mostly read
// memory in sequence.
#include <algorithm>

#include "sortlib/apply_permutation.h"
#include "sortlib/input_run.h"
#include "sortlib/key_forms.h"
#include "sortlib/key_tail.h"
#include "sortlib/radix_sort.h"
#include "sortlib/range_partition.h"
#include "sortlib/sort_internal.h"
#include "sortlib/sorted_indices.h"
#include "sortlib/worker_threads.h"

namespace fixrec::sort {
namespace {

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
  void NormalizedKeyAt(uint8_t* destination, size_t position) const {
    std::memcpy(destination, KeyAt(position), width4_);
  }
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

// Wide keys are not stored: a position holds the top eight bytes of its record's
// normalized key and the record's index, and when the top bytes are equal the rest of the
// key is compared from the records (and, for a pivot, from an image of its tail).
class RecordTailKeys {
 public:
  struct Entry {
    uint32_t high, low, index;  // the key's top two words, then its record
  };
  struct Pivot {
    uint64_t prefix;
    const uint8_t* image;  // the tail of the pivot's normalized key
  };

  RecordTailKeys(const SortContext& context, const KeyTail& tail, size_t width4, Entry* entries,
                 uint8_t* images)
      : context_(context), tail_(tail), width4_(width4), entries_(entries), images_(images) {}

  // Fills the entries in record order and returns the records that carry the greatest
  // and the smallest normalized key (the first of equals).
  std::pair<size_t, size_t> Fill() {
    size_t largest = 0;
    size_t smallest = 0;
    for (size_t i = 0; i < context_.recordCount; ++i) {
      const uint64_t prefix = tail_.Prefix(RecordAt(i));
      entries_[i] = {static_cast<uint32_t>(prefix >> 32), static_cast<uint32_t>(prefix),
                     static_cast<uint32_t>(i)};
      if (SortsBefore(i, largest)) largest = i;
      if (SortsBefore(smallest, i)) smallest = i;
    }
    return {largest, smallest};
  }
  // The normalized key of the record at a position.
  void NormalizedKeyAt(uint8_t* destination, size_t position) const {
    NormalizeKeys(context_, destination, RecordAt(entries_[position].index), width4_);
  }
  // A partition compares with two pivots at once, P and then Q: their images take
  // turns in the two image buffers.
  Pivot MakePivot(const uint8_t* key) {
    uint8_t* image = images_ + nextImage_ * tail_.ImageSize();
    nextImage_ ^= 1;
    tail_.MakeImage(image, key);
    return {tail_.PrefixOfNormalized(key), image};
  }
  bool SortsBefore(size_t i, size_t j) const {
    const uint64_t a = Prefix(entries_[i]);
    const uint64_t b = Prefix(entries_[j]);
    if (a != b) return a > b;
    return tail_.Compare(RecordAt(entries_[i].index), RecordAt(entries_[j].index)) > 0;
  }
  bool SortsBeforePivot(size_t i, const Pivot& pivot) const {
    const uint64_t a = Prefix(entries_[i]);
    if (a != pivot.prefix) return a > pivot.prefix;
    return tail_.CompareToImage(RecordAt(entries_[i].index), pivot.image) > 0;
  }
  bool SortsAfterPivot(size_t i, const Pivot& pivot) const {
    const uint64_t a = Prefix(entries_[i]);
    if (a != pivot.prefix) return a < pivot.prefix;
    return tail_.CompareToImage(RecordAt(entries_[i].index), pivot.image) < 0;
  }
  void Exchange(size_t i, size_t j) { std::swap(entries_[i], entries_[j]); }
  // The sorted indices, packed into the entries' own memory.
  uint32_t* Indices(size_t count) {
    return PackIndicesInPlace(entries_, count, [](const Entry& e) { return e.index; });
  }

 private:
  static uint64_t Prefix(const Entry& e) { return (uint64_t{e.high} << 32) | e.low; }
  const uint8_t* RecordAt(size_t index) const {
    return context_.table + index * context_.recordLength;
  }

  const SortContext& context_;
  const KeyTail& tail_;
  size_t width4_;
  Entry* entries_;
  uint8_t* images_;  // two images of tail_.ImageSize() bytes
  size_t nextImage_ = 0;
};

// From this width on only prefixes and indices are stored; the rest of a key is read
// from its record when needed.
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
  void SampleKey(uint8_t* slot, size_t position) const { layout_.NormalizedKeyAt(slot, position); }
  void BoundToSlot(uint8_t* slot, const uint8_t* bound) const { std::memcpy(slot, bound, width4_); }
  void SlotToBound(uint8_t* bound, const uint8_t* slot, Rounding) const {
    std::memcpy(bound, slot, width4_);
  }
  bool BoundSortsBefore(const uint8_t* x, const uint8_t* y) const {
    return KeySortsBefore(x, y, width4_);
  }
  bool BoundSortsAfter(const uint8_t* x, const uint8_t* y) const {
    return KeySortsAfter(x, y, width4_);
  }
  bool SameBoundKeys(const uint8_t* x, const uint8_t* y) const {
    return SameNormalizedKey(x, y, width4_);
  }

  Pivot MakePivot(const uint8_t* bound) { return layout_.MakePivot(bound); }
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

// Sorts the positions of a layout; SORT_OK or SORT_OUT_OF_MEMORY.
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

// Builds the normalized key of every record and copies the greatest and the smallest into
// the two bounds.
void BuildKeys(const SortContext& context, uint8_t* keys, size_t width4, uint8_t* firstBound,
               uint8_t* lastBound) {
  size_t largest = 0;
  size_t smallest = 0;
  for (size_t i = 0; i < context.recordCount; ++i) {
    uint8_t* slot = keys + i * width4;
    NormalizeKeys(context, slot, context.table + i * context.recordLength, width4);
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
                          WorkerThreads& threads, SortedIndices& sorted) {
  const int32_t radixStatus = RadixSortIndices(context, tieOrder, threads, sorted);
  if (radixStatus != SORT_OUT_OF_MEMORY || tieOrder != 0) return radixStatus;
  // Tie order 0 without memory for the radix sort: the partition, which needs less.
  const size_t width4 = RoundUpToFour(context.keyWidth);
  const size_t count = context.recordCount;

  WorkArea samples = ObtainWorkArea(8 * width4);
  if (!samples) return SORT_OUT_OF_MEMORY;
  WorkArea bounds = ObtainWorkArea(2 * width4);
  if (!bounds) return SORT_OUT_OF_MEMORY;
  uint8_t* firstBound = bounds.get();
  uint8_t* lastBound = firstBound + width4;

  int32_t status;
  if (width4 >= PrefixedWidth) {
    WorkArea plan = ObtainWorkArea(KeyTail::AreaSize(context.keyCount));
    if (!plan) return SORT_OUT_OF_MEMORY;
    KeyTail tail;
    tail.Plan(context, width4, plan.get());
    WorkArea images = ObtainWorkArea(2 * tail.ImageSize());
    if (!images) return SORT_OUT_OF_MEMORY;
    WorkArea positions = ObtainWorkArea(count * sizeof(RecordTailKeys::Entry));
    if (!positions) return SORT_OUT_OF_MEMORY;
    RecordTailKeys layout(context, tail, width4,
                          reinterpret_cast<RecordTailKeys::Entry*>(positions.get()), images.get());
    const auto [largest, smallest] = layout.Fill();
    layout.NormalizedKeyAt(firstBound, largest);
    layout.NormalizedKeyAt(lastBound, smallest);
    status = SortPositions(layout, samples.get(), width4, count, cutoff, firstBound, lastBound);
    if (status != SORT_OK) return status;
    sorted.indices = layout.Indices(count);
    sorted.area = std::move(positions);
    return SORT_OK;
  }

  WorkArea keyArray = ObtainWorkArea(count * width4);
  if (!keyArray) return SORT_OUT_OF_MEMORY;
  WorkArea positions = ObtainWorkArea(count * sizeof(uint32_t));
  if (!positions) return SORT_OUT_OF_MEMORY;
  BuildKeys(context, keyArray.get(), width4, firstBound, lastBound);
  auto* indices = reinterpret_cast<uint32_t*>(positions.get());
  for (size_t i = 0; i < count; ++i) indices[i] = static_cast<uint32_t>(i);
  InlineKeys layout(keyArray.get(), indices, width4);
  status = SortPositions(layout, samples.get(), width4, count, cutoff, firstBound, lastBound);
  if (status != SORT_OK) return status;
  sorted.area = std::move(positions);
  sorted.indices = indices;
  return SORT_OK;
}

}  // namespace fixrec::sort

namespace fixrec::sort {
namespace {

// The fast quick sort of arguments checked but for the fields, on the threads of the
// group. The sort checks the fields as it reads the keys; input in order or reversed
// has them checked before it is taken as it is.
int32_t SortRecords(const SortContext& context, int32_t tieOrder, size_t cutoff,
                    WorkerThreads& threads) {
  switch (FindInputRun(context, tieOrder, threads)) {
    case InputRun::InOrder:
      return CheckFields(context);
    case InputRun::Reversed:
      if (const int32_t status = CheckFields(context); status != SORT_OK) return status;
      ReverseRecords(context, threads);
      return SORT_OK;
    case InputRun::Neither:
      break;
  }
  SortedIndices sorted;
  const int32_t sortStatus = SortRecordIndices(context, tieOrder, cutoff, threads, sorted);
  if (sortStatus != SORT_OK) return sortStatus;  // the table and marks are untouched
  return ApplyPermutation(sorted.indices, context.table, context.recordLength, context.recordCount,
                          context.marks, context.markCount, threads);
}

// Checks the arguments of either entry, then sorts; threadCount as the entries take it.
int32_t CheckAndSort(void* table, int32_t recordLength, int32_t recordCount, int32_t keyCount,
                     const SortKey* keys, int32_t markCount, int32_t* marks, int32_t tieOrder,
                     int32_t pickupCutoff, int32_t threadCount) {
  if (const int32_t status =
          CheckSortParameters(table, recordLength, recordCount, keyCount, keys, markCount, marks);
      status != SORT_OK) {
    return status;
  }
  if (const int32_t status = CheckTieOrder(tieOrder); status != SORT_OK) return status;
  if (const int32_t status = CheckPickupCutoff(pickupCutoff); status != SORT_OK) return status;
  if (const int32_t status = CheckThreadCount(threadCount); status != SORT_OK) return status;
  const SortContext context =
      MakeRecordContext(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  WorkerThreads threads(ThreadsFor(threadCount), HelperStackBytes);
  return SortRecords(context, tieOrder, static_cast<size_t>(pickupCutoff), threads);
}

}  // namespace
}  // namespace fixrec::sort

extern "C" int32_t QuickSortFastKeys(void* table, int32_t recordLength, int32_t recordCount,
                                     int32_t keyCount, const SortKey* keys, int32_t markCount,
                                     int32_t* marks, int32_t tieOrder, int32_t pickupCutoff) {
  return fixrec::sort::CheckAndSort(table, recordLength, recordCount, keyCount, keys, markCount,
                                    marks, tieOrder, pickupCutoff, 1);
}

extern "C" int32_t QuickSortFastKeysThreads(void* table, int32_t recordLength, int32_t recordCount,
                                            int32_t keyCount, const SortKey* keys,
                                            int32_t markCount, int32_t* marks, int32_t tieOrder,
                                            int32_t pickupCutoff, int32_t threadCount) {
  return fixrec::sort::CheckAndSort(table, recordLength, recordCount, keyCount, keys, markCount,
                                    marks, tieOrder, pickupCutoff, threadCount);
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
