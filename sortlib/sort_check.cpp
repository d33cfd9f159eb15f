// The order check: is every record in order with its successor?
#include "sortlib/key_forms.h"
#include "sortlib/sort_internal.h"

namespace fixrec::sort {
namespace {

// 1 when no record sorts after its successor, else 0.
int32_t CheckOrder(const SortContext& context, const uint8_t* table, size_t recordCount) {
  const size_t length = context.recordLength;
  for (size_t i = 0; i + 1 < recordCount; ++i) {
    const uint8_t* record = table + i * length;
    if (SortsAfter(context, record, record + length)) return 0;
  }
  return 1;
}

}  // namespace
}  // namespace fixrec::sort

extern "C" int32_t SortCheckKeys(const void* table, int32_t recordLength, int32_t recordCount,
                                 int32_t keyCount, const SortKey* keys) {
  using namespace fixrec::sort;
  // The check reads only what the sorts would accept; anything else is not in order.
  if (CheckTableAndKeys(table, recordLength, recordCount, keyCount, keys) != SORT_OK) return 0;
  // The check never writes: the context's mutable table pointer is only read through.
  const SortContext context = MakeRecordContext(const_cast<void*>(table), recordLength, recordCount,
                                                keyCount, keys, 0, nullptr);
  if (CheckFields(context) != SORT_OK) return 0;  // a bad field is in no order
  if (recordCount == 1) return 1;
  return CheckOrder(context, context.table, context.recordCount);
}

extern "C" int32_t SortCheck1(const void* table, int32_t recordLength, int32_t recordCount,
                              int32_t p1, int32_t l1, int32_t t1, int32_t d1) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}}, nullptr);
  return SortCheckKeys(table, recordLength, recordCount, form.keyCount, form.keys);
}

extern "C" int32_t SortCheck2(const void* table, int32_t recordLength, int32_t recordCount,
                              int32_t p1, int32_t l1, int32_t t1, int32_t d1, int32_t p2,
                              int32_t l2, int32_t t2, int32_t d2) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}}, nullptr);
  return SortCheckKeys(table, recordLength, recordCount, form.keyCount, form.keys);
}

extern "C" int32_t SortCheck3(const void* table, int32_t recordLength, int32_t recordCount,
                              int32_t p1, int32_t l1, int32_t t1, int32_t d1, int32_t p2,
                              int32_t l2, int32_t t2, int32_t d2, int32_t p3, int32_t l3,
                              int32_t t3, int32_t d3) {
  const fixrec::sort::KeyForm form({{p1, l1, t1, d1}, {p2, l2, t2, d2}, {p3, l3, t3, d3}}, nullptr);
  return SortCheckKeys(table, recordLength, recordCount, form.keyCount, form.keys);
}
