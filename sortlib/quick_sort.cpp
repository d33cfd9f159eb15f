// Quick sort of records: each range is split around the mean of the normalized keys of
// eight sampled records, told apart by comparison with the mean and mean-plus-one
// written back into record images; ranges of at most pickupCutoff records go to the
// pickup sort.
#include "sortlib/key_forms.h"
#include "sortlib/range_partition.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

// Disjoint keys: bounds and pivots are record images, compared with the records as
// they stand. A normalized mean written back into an image is exact.
struct ImagePivots {
  const SortContext& context;
  size_t boundSize;  // bytes of one bound or pivot

  int32_t CompareToPivot(const uint8_t* record, const uint8_t* pivot) const {
    return CompareRecords(context, record, pivot);
  }
  int32_t CompareBounds(const uint8_t* x, const uint8_t* y) const {
    return CompareRecords(context, x, y);
  }
  void MakeBound(uint8_t* bound, const uint8_t* record) const {
    std::memcpy(bound, record, boundSize);
  }
  void ToNormalized(uint8_t* slot, const uint8_t* bound, size_t width4) const {
    NormalizeKeys(context, slot, bound, width4);
  }
  void FromNormalized(uint8_t* bound, const uint8_t* slot) const {
    RestoreKeys(context, bound, slot);
  }
};

// Keys sharing bytes: an image cannot carry every key of a mean, so bounds and pivots
// stay normalized keys and each record is normalized where it meets a pivot. The
// outcome of every comparison is the one an exact image would give.
struct NormalizedPivots {
  const SortContext& context;
  size_t boundSize;  // W4
  uint8_t* scratch;  // one normalized key

  int32_t CompareToPivot(const uint8_t* record, const uint8_t* pivot) const {
    NormalizeKeys(context, scratch, record, boundSize);
    return CompareNormalized(scratch, pivot, boundSize);
  }
  int32_t CompareBounds(const uint8_t* x, const uint8_t* y) const {
    return CompareNormalized(x, y, boundSize);
  }
  void MakeBound(uint8_t* bound, const uint8_t* record) const {
    NormalizeKeys(context, bound, record, boundSize);
  }
  void ToNormalized(uint8_t* slot, const uint8_t* bound, size_t) const {
    std::memcpy(slot, bound, boundSize);
  }
  void FromNormalized(uint8_t* bound, const uint8_t* slot) const {
    std::memcpy(bound, slot, boundSize);
  }
};

// Partitions ranges of records (positions are record indices) by comparison with P and Q.
template <class Pivots>
class RecordRangeSorter {
 public:
  RecordRangeSorter(const SortContext& context, const Pivots& pivots)
      : context_(context),
        pivots_(pivots),
        width4_(RoundUpToFour(context.keyWidth)),
        length_(context.recordLength) {}

  size_t BoundSize() const { return pivots_.boundSize; }
  int32_t CompareBounds(const uint8_t* x, const uint8_t* y) const {
    return pivots_.CompareBounds(x, y);
  }

  // Finishes a range of at most pickupCutoff records with the pickup sort; false when
  // the range is larger and needs partitioning.
  bool SortSmall(size_t start, size_t count) {
    if (count > static_cast<size_t>(context_.pickupCutoff)) return false;
    PickupRange(context_, Record(start), count);
    return true;
  }

  // P := mean of eight sampled keys, Q := P + 1; the midpoint of the bounds when the
  // mean does not lie strictly inside them.
  void ChoosePivots(size_t start, size_t n, const uint8_t* first, const uint8_t* last, uint8_t* p,
                    uint8_t* q) {
    uint8_t* slots = context_.sampleArea;
    for (size_t k = 0; k < 8; ++k) {
      NormalizeKeys(context_, slots + k * width4_, Record(start + k * (n - 1) / 8), width4_);
    }
    MeanOfEight(slots, width4_);
    WriteMeanAndNext(slots, p, q);
    if (pivots_.CompareBounds(p, first) == -1 && pivots_.CompareBounds(q, last) == 1) return;
    pivots_.ToNormalized(slots, first, width4_);
    pivots_.ToNormalized(slots + width4_, last, width4_);
    MeanOfTwo(slots, width4_);
    WriteMeanAndNext(slots, p, q);
  }

  // Moves records that sort before P to the front; returns their number.
  size_t Partition(size_t start, size_t n, const uint8_t* p, const uint8_t* q) {
    size_t i = 0;
    size_t j = n - 1;
    for (;;) {
      while (pivots_.CompareToPivot(Record(start + i), p) == 1) {
        ++i;
        if (j < i) return i;
      }
      while (pivots_.CompareToPivot(Record(start + j), q) == -1) {
        if (j == i) return i;  // j would drop below i
        --j;
      }
      SwapBytes(Record(start + i), Record(start + j), length_);
      SwapMarks(context_, start + i, start + j);
      ++i;
      if (j == 0 || j - 1 < i) return i;
      --j;
    }
  }

 private:
  uint8_t* Record(size_t index) const { return context_.table + index * length_; }

  void WriteMeanAndNext(uint8_t* slots, uint8_t* p, uint8_t* q) {
    pivots_.FromNormalized(p, slots);
    AddOne(slots, context_.keyWidth);
    pivots_.FromNormalized(q, slots);
  }

  const SortContext& context_;
  Pivots pivots_;
  size_t width4_;
  size_t length_;
};

bool KeysOverlap(const SortKey* keys, int32_t keyCount) {
  for (int32_t a = 0; a < keyCount; ++a) {
    for (int32_t b = a + 1; b < keyCount; ++b) {
      if (keys[a].position < keys[b].position + keys[b].length &&
          keys[b].position < keys[a].position + keys[a].length) {
        return true;
      }
    }
  }
  return false;
}

// Indices of the record that sorts first and the one that sorts last (lowest of equals).
void FindExtremes(const SortContext& context, size_t& first, size_t& last) {
  first = 0;
  last = 0;
  const uint8_t* table = context.table;
  const size_t length = context.recordLength;
  for (size_t i = 1; i < context.recordCount; ++i) {
    const uint8_t* record = table + i * length;
    if (CompareRecords(context, record, table + first * length) == 1) first = i;
    if (CompareRecords(context, record, table + last * length) == -1) last = i;
  }
}

template <class Pivots>
int32_t SortTable(const SortContext& context, const Pivots& pivots, const uint8_t* firstRecord,
                  const uint8_t* lastRecord) {
  WorkArea bounds = ObtainWorkArea(2 * pivots.boundSize);
  if (!bounds) return SORT_OUT_OF_MEMORY;
  pivots.MakeBound(bounds.get(), firstRecord);
  pivots.MakeBound(bounds.get() + pivots.boundSize, lastRecord);
  RecordRangeSorter<Pivots> sorter(context, pivots);
  return SortRangeByPartition(sorter, 0, context.recordCount, bounds.get(),
                              bounds.get() + pivots.boundSize);
}

}  // namespace
}  // namespace fixrec::sort

extern "C" int32_t QuickSortKeys(void* table, int32_t recordLength, int32_t recordCount,
                                 int32_t keyCount, const SortKey* keys, int32_t markCount,
                                 int32_t* marks, int32_t pickupCutoff) {
  using namespace fixrec::sort;
  const int32_t status = CheckSortParameters(table, recordLength, recordCount, keyCount, keys,
                                             markCount, marks, 0, pickupCutoff);
  if (status != SORT_OK) return status;
  SortContext context =
      MakeRecordContext(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  context.pickupCutoff = pickupCutoff;
  const size_t width4 = RoundUpToFour(context.keyWidth);
  WorkArea samples = ObtainWorkArea(8 * width4);
  if (!samples) return SORT_OUT_OF_MEMORY;
  context.sampleArea = samples.get();

  if (context.recordCount <= static_cast<size_t>(pickupCutoff)) {
    PickupRange(context, context.table, context.recordCount);
    return SORT_OK;
  }
  size_t first = 0;
  size_t last = 0;
  FindExtremes(context, first, last);
  const uint8_t* firstRecord = context.table + first * context.recordLength;
  const uint8_t* lastRecord = context.table + last * context.recordLength;
  if (!KeysOverlap(keys, keyCount)) {
    const ImagePivots pivots{context, context.recordLength};
    return SortTable(context, pivots, firstRecord, lastRecord);
  }
  WorkArea scratch = ObtainWorkArea(width4);
  if (!scratch) return SORT_OUT_OF_MEMORY;
  const NormalizedPivots pivots{context, width4, scratch.get()};
  return SortTable(context, pivots, firstRecord, lastRecord);
}

extern "C" int32_t QuickSort1(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t* marks,
                              int32_t pickupCutoff) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}}, marks);
  return QuickSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks, pickupCutoff);
}

extern "C" int32_t QuickSort2(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t p2, int32_t l2,
                              int32_t t2, int32_t d2, int32_t* marks, int32_t pickupCutoff) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}}, marks);
  return QuickSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks, pickupCutoff);
}

extern "C" int32_t QuickSort3(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t p2, int32_t l2,
                              int32_t t2, int32_t d2, int32_t p3, int32_t l3, int32_t t3,
                              int32_t d3, int32_t* marks, int32_t pickupCutoff) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}, {p3, l3, t3, d3}}, marks);
  return QuickSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks, pickupCutoff);
}
