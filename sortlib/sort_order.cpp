// A sorted order without moving records (SortOrderKeys), and moving records into a
// given order (ApplySortOrder).
#include <algorithm>

#include "sortlib/input_run.h"
#include "sortlib/sort_internal.h"
#include "sortlib/sorted_indices.h"

namespace fixrec::sort {
namespace {

// The pickup cutoff of SortOrderKeys: the fast quick sort's usual value, so that the
// order equals the one QuickSortFastKeys gives with a cutoff of 32.
constexpr size_t OrderCutoff = 32;

// One bit per record index.
class IndexBits {
 public:
  explicit IndexBits(size_t count) : area_(ObtainWorkArea(((count + 63) / 64) * 8)) {
    if (area_) std::memset(area_.get(), 0, ((count + 63) / 64) * 8);
  }
  bool Obtained() const { return static_cast<bool>(area_); }
  bool Test(size_t i) const { return (Words()[i / 64] >> (i % 64)) & 1; }
  void Set(size_t i) { Words()[i / 64] |= uint64_t{1} << (i % 64); }
  void Clear(size_t i) { Words()[i / 64] &= ~(uint64_t{1} << (i % 64)); }

 private:
  uint64_t* Words() const { return reinterpret_cast<uint64_t*>(area_.get()); }
  WorkArea area_;
};

// True when order holds every index 0 .. count-1 exactly once; then every bit is set.
bool MarkPermutation(const int32_t* order, size_t count, IndexBits& seen) {
  for (size_t p = 0; p < count; ++p) {
    const int32_t index = order[p];
    if (index < 0 || static_cast<size_t>(index) >= count) return false;
    if (seen.Test(static_cast<size_t>(index))) return false;
    seen.Set(static_cast<size_t>(index));
  }
  return true;
}

// Moves record order[p] to position p for every p, one cycle of the permutation at a
// time: a record already in place stays, every other record is copied once (the first
// of each cycle through the buffer). pending holds a set bit for every position not yet
// filled.
void MoveIntoOrder(uint8_t* table, size_t recordLength, size_t count, const int32_t* order,
                   IndexBits& pending, uint8_t* buffer) {
  for (size_t i = 0; i < count; ++i) {
    if (!pending.Test(i)) continue;
    pending.Clear(i);
    auto j = static_cast<size_t>(order[i]);
    if (j == i) continue;
    std::memcpy(buffer, table + i * recordLength, recordLength);
    size_t hole = i;
    while (j != i) {
      std::memcpy(table + hole * recordLength, table + j * recordLength, recordLength);
      pending.Clear(j);
      hole = j;
      j = static_cast<size_t>(order[hole]);
    }
    std::memcpy(table + hole * recordLength, buffer, recordLength);
  }
}

// SortOrderKeys on up to ThreadsFor(threadCount) threads, threadCount checked last.
int32_t CheckAndOrder(const void* table, int32_t recordLength, int32_t recordCount,
                      int32_t keyCount, const SortKey* keys, int32_t tieOrder, int32_t* order,
                      int32_t threadCount) {
  if (const int32_t status =
          CheckSortParameters(table, recordLength, recordCount, keyCount, keys, 0, nullptr);
      status != SORT_OK) {
    return status;
  }
  if (const int32_t status = CheckTieOrder(tieOrder); status != SORT_OK) return status;
  if (order == nullptr) return SORT_NULL_ORDER;
  if (const int32_t status = CheckThreadCount(threadCount); status != SORT_OK) return status;
  // The context's table is only read by the key building.
  const SortContext context = MakeRecordContext(const_cast<void*>(table), recordLength, recordCount,
                                                keyCount, keys, 0, nullptr);
  // The sort checks the fields as it reads the keys; input in order or reversed has them
  // checked before its order is given.
  const size_t count = context.recordCount;
  WorkerThreads threads(ThreadsFor(threadCount), HelperStackBytes);
  const InputRun run = FindInputRun(context, tieOrder, threads);
  if (run != InputRun::Neither) {
    if (const int32_t status = CheckFields(context); status != SORT_OK) return status;
  }
  switch (run) {
    case InputRun::InOrder:
      for (size_t p = 0; p < count; ++p) order[p] = static_cast<int32_t>(p);
      return SORT_OK;
    case InputRun::Reversed:
      for (size_t p = 0; p < count; ++p) order[p] = static_cast<int32_t>(count - 1 - p);
      return SORT_OK;
    case InputRun::Neither:
      break;
  }
  SortedIndices sorted;
  const int32_t sortStatus = SortRecordIndices(context, tieOrder, OrderCutoff, threads, sorted);
  if (sortStatus != SORT_OK) return sortStatus;  // order is untouched
  const size_t parts = std::min(threads.Size(), count / LeastRecordsPerThread + 1);
  auto copy = [&](size_t part) {
    for (size_t p = PartStart(count, parts, part); p < PartStart(count, parts, part + 1); ++p) {
      order[p] = static_cast<int32_t>(sorted.indices[p]);
    }
  };
  threads.Run(parts, copy);
  return SORT_OK;
}

}  // namespace
}  // namespace fixrec::sort

extern "C" int32_t SortOrderKeys(const void* table, int32_t recordLength, int32_t recordCount,
                                 int32_t keyCount, const SortKey* keys, int32_t tieOrder,
                                 int32_t* order) {
  return fixrec::sort::CheckAndOrder(table, recordLength, recordCount, keyCount, keys, tieOrder,
                                     order, 1);
}

extern "C" int32_t SortOrderKeysThreads(const void* table, int32_t recordLength,
                                        int32_t recordCount, int32_t keyCount, const SortKey* keys,
                                        int32_t tieOrder, int32_t* order, int32_t threadCount) {
  return fixrec::sort::CheckAndOrder(table, recordLength, recordCount, keyCount, keys, tieOrder,
                                     order, threadCount);
}

extern "C" int32_t ApplySortOrder(void* table, int32_t recordLength, int32_t recordCount,
                                  const int32_t* order) {
  using namespace fixrec::sort;
  if (const int32_t status = CheckTable(table, recordLength, recordCount); status != SORT_OK) {
    return status;
  }
  if (order == nullptr) return SORT_NULL_ORDER;
  const auto count = static_cast<size_t>(recordCount);
  const auto length = static_cast<size_t>(recordLength);
  IndexBits pending(count);
  if (!pending.Obtained()) return SORT_OUT_OF_MEMORY;
  if (!MarkPermutation(order, count, pending)) return SORT_BAD_ORDER;
  WorkArea buffer = ObtainWorkArea(length);
  if (!buffer) return SORT_OUT_OF_MEMORY;
  MoveIntoOrder(static_cast<uint8_t*>(table), length, count, order, pending, buffer.get());
  return SORT_OK;
}
