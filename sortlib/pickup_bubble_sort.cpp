// The pickup (selection) sort and the stable bubble sort of records, with their entries.
#include "sortlib/key_forms.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {

// Sorts in place by selection: each pass finds the record that sorts first among those from i on
// and swaps it into slot i, so everything before i is final. The order of equal records is not
// kept, because the swap can carry record i past its equals: ascending keys 2a, 2b, 1 become 1,
// 2b, 2a. The range may lie anywhere in the table, which lets the quick sort finish its small
// ranges here.
void PickupRange(const SortContext& context, uint8_t* rangeStart, size_t count) {
  if (count < 2) return;
  const size_t length = context.recordLength;
  // Marks are numbered by the record's place in the whole table, so the range's own indices need
  // this base: in a range starting at record 40, slot 3 is mark 43.
  const size_t base = RecordIndex(context, rangeStart);
  for (size_t i = 0; i + 1 < count; ++i) {
    uint8_t* recordI = rangeStart + i * length;
    size_t best = i;
    const uint8_t* bestRecord = recordI;
    for (size_t j = i + 1; j < count; ++j) {
      const uint8_t* recordJ = rangeStart + j * length;
      // Only a strictly better record replaces the choice: the first of equals stays.
      if (SortsBefore(context, recordJ, bestRecord)) {
        best = j;
        bestRecord = recordJ;
      }
    }
    // A record already in its place is left alone, so a range of n records takes at most n - 1
    // swaps.
    if (best != i) {
      SwapBytes(recordI, rangeStart + best * length, length);
      SwapMarks(context, base + best, base + i);
    }
  }
}

// Sorts in place by swapping neighbours. Each pass carries the record that sorts last among slots
// 0 to `last` up to slot `last`, and the next pass stops one slot lower.
void BubbleRange(const SortContext& context, uint8_t* rangeStart, size_t count) {
  const size_t length = context.recordLength;
  const size_t base = RecordIndex(context, rangeStart);
  // The test sees the value before the decrement and the body the value after it: a count of 3
  // runs passes with last = 2 and 1, and a count of 0 or 1 runs none, so the unsigned counter
  // never wraps inside the body.
  for (size_t last = count; last-- > 1;) {
    for (size_t i = 0; i < last; ++i) {
      uint8_t* record = rangeStart + i * length;
      // Only a strict "after" swaps. Equal neighbours stay as they are, which keeps the sort
      // stable. Since i < last, the record after this one is still inside the range.
      if (SortsAfter(context, record, record + length)) {
        SwapBytes(record, record + length, length);
        SwapMarks(context, base + i, base + i + 1);
      }
    }
  }
}

}  // namespace fixrec::sort

using fixrec::sort::CheckSortParameters;
using fixrec::sort::KeyForm;
using fixrec::sort::MakeRecordContext;

// The checks run in order, parameters before fields, and each returns before PickupRange moves a
// record.
extern "C" int32_t PicUpSortKeys(void* table, int32_t recordLength, int32_t recordCount,
                                 int32_t keyCount, const SortKey* keys, int32_t markCount,
                                 int32_t* marks) {
  const int32_t status =
      CheckSortParameters(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  if (status != SORT_OK) return status;
  const auto context =
      MakeRecordContext(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  // Whatever status CheckFields fails with, the caller gets SORT_BAD_FIELD.
  if (fixrec::sort::CheckFields(context) != SORT_OK) return SORT_BAD_FIELD;
  fixrec::sort::PickupRange(context, context.table, context.recordCount);
  return SORT_OK;
}

// Takes the same arguements and checks as PicUpSortKeys, but records with equal keys keep their
// order.
extern "C" int32_t BubleSortKeys(void* table, int32_t recordLength, int32_t recordCount,
                                 int32_t keyCount, const SortKey* keys, int32_t markCount,
                                 int32_t* marks) {
  const int32_t status =
      CheckSortParameters(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  if (status != SORT_OK) return status;
  const auto context =
      MakeRecordContext(table, recordLength, recordCount, keyCount, keys, markCount, marks);
  if (fixrec::sort::CheckFields(context) != SORT_OK) return SORT_BAD_FIELD;
  fixrec::sort::BubbleRange(context, context.table, context.recordCount);
  return SORT_OK;
}

extern "C" int32_t PicUpSort1(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t* marks) {
  // The form is a local that lives until the call below returns, so the key list passed from it
  // stays valid throughout the sort.
  const KeyForm form({{p1, l1, t1, d1}}, marks);
  return PicUpSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks);
}

extern "C" int32_t PicUpSort2(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t p2, int32_t l2,
                              int32_t t2, int32_t d2, int32_t* marks) {
  // The list order is the priority: the second key matters only between records whose first keys
  // are equal.
  const KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}}, marks);
  return PicUpSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks);
}

extern "C" int32_t PicUpSort3(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t p2, int32_t l2,
                              int32_t t2, int32_t d2, int32_t p3, int32_t l3, int32_t t3,
                              int32_t d3, int32_t* marks) {
  const KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}, {p3, l3, t3, d3}}, marks);
  return PicUpSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks);
}

extern "C" int32_t BubleSort1(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t* marks) {
  const KeyForm form({{p1, l1, t1, d1}}, marks);
  // The arguments are checked in BubleSortKeys, and its status is returned unchanged.
  return BubleSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks);
}

extern "C" int32_t BubleSort2(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t p2, int32_t l2,
                              int32_t t2, int32_t d2, int32_t* marks) {
  const KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}}, marks);
  return BubleSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks);
}

extern "C" int32_t BubleSort3(void* table, int32_t recordLength, int32_t recordCount, int32_t p1,
                              int32_t l1, int32_t t1, int32_t d1, int32_t p2, int32_t l2,
                              int32_t t2, int32_t d2, int32_t p3, int32_t l3, int32_t t3,
                              int32_t d3, int32_t* marks) {
  const KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}, {p3, l3, t3, d3}}, marks);
  return BubleSortKeys(table, recordLength, recordCount, form.keyCount, form.keys, form.markCount,
                       form.marks);
}
