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
// they stand. A normalized mean goes into an image as the nearest key the fields can
// carry on the pivot's side, so the image parts the records as the mean does.
struct ImagePivots {
  const SortContext& context;
  size_t boundSize;  // bytes of one bound or pivot
  uint8_t* scratch;  // one normalized key

  bool RecordSortsBefore(const uint8_t* record, const uint8_t* pivot) const {
    return SortsBefore(context, record, pivot);
  }
  bool RecordSortsAfter(const uint8_t* record, const uint8_t* pivot) const {
    return SortsAfter(context, record, pivot);
  }
  bool BoundSortsBefore(const uint8_t* x, const uint8_t* y) const {
    return SortsBefore(context, x, y);
  }
  bool BoundSortsAfter(const uint8_t* x, const uint8_t* y) const {
    return SortsAfter(context, x, y);
  }
  bool SameBoundKeys(const uint8_t* x, const uint8_t* y) const { return SameKeys(context, x, y); }
  void MakeBound(uint8_t* bound, const uint8_t* record) const {
    std::memcpy(bound, record, boundSize);
  }
  void ToNormalized(uint8_t* slot, const uint8_t* bound, size_t width4) const {
    NormalizeKeys(context, slot, bound, width4);
  }
  void FromNormalized(uint8_t* bound, const uint8_t* slot, Rounding rounding) const {
    std::memcpy(scratch, slot, context.keyWidth);
    MoveToFieldValues(context, scratch, rounding);
    RestoreKeys(context, bound, scratch);
  }
};

// Keys sharing bytes: an image cannot carry every key of a mean, so bounds and pivots
// stay normalized keys and each record is normalized where it meets a pivot. The
// outcome of every comparison is the one an exact image would give.
struct NormalizedPivots {
  const SortContext& context;
  size_t boundSize;  // W4
  uint8_t* scratch;  // one normalized key

  bool RecordSortsBefore(const uint8_t* record, const uint8_t* pivot) const {
    NormalizeKeys(context, scratch, record, boundSize);
    return KeySortsBefore(scratch, pivot, boundSize);
  }
  bool RecordSortsAfter(const uint8_t* record, const uint8_t* pivot) const {
    NormalizeKeys(context, scratch, record, boundSize);
    return KeySortsAfter(scratch, pivot, boundSize);
  }
  bool BoundSortsBefore(const uint8_t* x, const uint8_t* y) const {
    return KeySortsBefore(x, y, boundSize);
  }
  bool BoundSortsAfter(const uint8_t* x, const uint8_t* y) const {
    return KeySortsAfter(x, y, boundSize);
  }
  bool SameBoundKeys(const uint8_t* x, const uint8_t* y) const {
    return SameNormalizedKey(x, y, boundSize);
  }
  void MakeBound(uint8_t* bound, const uint8_t* record) const {
    NormalizeKeys(context, bound, record, boundSize);
  }
  void ToNormalized(uint8_t* slot, const uint8_t* bound, size_t) const {
    std::memcpy(slot, bound, boundSize);
  }
  void FromNormalized(uint8_t* bound, const uint8_t* slot, Rounding) const {
    std::memcpy(bound, slot, boundSize);
  }
};

// The positions of the shared partition are record indices; records move by swapping,
// and the marks follow them.
template <class Pivots>
class RecordRangeSorter {
 public:
  using Pivot = const uint8_t*;

  RecordRangeSorter(const SortContext& context, const Pivots& pivots)
      : context_(context),
        pivots_(pivots),
        width4_(RoundUpToFour(context.keyWidth)),
        length_(context.recordLength) {}

  size_t BoundSize() const { return pivots_.boundSize; }
  uint8_t* Samples() const { return context_.sampleArea; }
  size_t SlotWidth() const { return width4_; }
  size_t MeanWidth() const { return context_.keyWidth; }  // W: the keys, not the padding
  void SampleKey(uint8_t* slot, size_t position) const {
    NormalizeKeys(context_, slot, Record(position), width4_);
  }
  void BoundToSlot(uint8_t* slot, const uint8_t* bound) const {
    pivots_.ToNormalized(slot, bound, width4_);
  }
  void SlotToBound(uint8_t* bound, const uint8_t* slot, Rounding rounding) const {
    pivots_.FromNormalized(bound, slot, rounding);
  }
  bool BoundSortsBefore(const uint8_t* x, const uint8_t* y) const {
    return pivots_.BoundSortsBefore(x, y);
  }
  bool BoundSortsAfter(const uint8_t* x, const uint8_t* y) const {
    return pivots_.BoundSortsAfter(x, y);
  }
  bool SameBoundKeys(const uint8_t* x, const uint8_t* y) const {
    return pivots_.SameBoundKeys(x, y);
  }

  Pivot MakePivot(const uint8_t* bound) const { return bound; }
  bool SortsBeforePivot(size_t position, Pivot pivot) const {
    return pivots_.RecordSortsBefore(Record(position), pivot);
  }
  bool SortsAfterPivot(size_t position, Pivot pivot) const {
    return pivots_.RecordSortsAfter(Record(position), pivot);
  }
  void Exchange(size_t i, size_t j) const {
    SwapBytes(Record(i), Record(j), length_);
    SwapMarks(context_, i, j);
  }

  // Finishes a range of at most pickupCutoff records with the pickup sort.
  bool SortSmall(size_t start, size_t count) const {
    if (count > static_cast<size_t>(context_.pickupCutoff)) return false;
    PickupRange(context_, Record(start), count);
    return true;
  }

 private:
  uint8_t* Record(size_t index) const { return context_.table + index * length_; }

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
    if (SortsBefore(context, record, table + first * length)) first = i;
    if (SortsAfter(context, record, table + last * length)) last = i;
  }
}

template <class Pivots>
int32_t SortTable(const SortContext& context, const Pivots& pivots, const uint8_t* firstRecord,
                  const uint8_t* lastRecord) {
  WorkArea bounds = ObtainWorkArea(2 * pivots.boundSize);
  if (!bounds) return SORT_OUT_OF_MEMORY;
  pivots.MakeBound(bounds.get(), firstRecord);
  pivots.MakeBound(bounds.get() + pivots.boundSize, lastRecord);
  // Every record carries the same keys: the table is in order as it stands.
  if (pivots.SameBoundKeys(bounds.get(), bounds.get() + pivots.boundSize)) return SORT_OK;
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
  if (const int32_t status =
          CheckSortParameters(table, recordLength, recordCount, keyCount, keys, markCount, marks);
      status != SORT_OK) {
    return status;
  }
  if (const int32_t status = CheckPickupCutoff(pickupCutoff); status != SORT_OK) return status;
  SortContext context =
      MakeRecordContext(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  context.pickupCutoff = pickupCutoff;
  if (const int32_t status = CheckFields(context); status != SORT_OK) return status;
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
  WorkArea scratch = ObtainWorkArea(width4);
  if (!scratch) return SORT_OUT_OF_MEMORY;
  if (!KeysOverlap(keys, keyCount)) {
    const ImagePivots pivots{context, context.recordLength, scratch.get()};
    return SortTable(context, pivots, firstRecord, lastRecord);
  }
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
