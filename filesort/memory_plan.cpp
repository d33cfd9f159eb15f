#include "filesort/memory_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "filesort/file_error.h"

namespace fixrec::filesort {
namespace {

// Room for thread stacks, the allocator's own bookkeeping and small allocations.
constexpr size_t kProcessSlack = size_t{2} << 20;

// The resident size of this process now, or 0 when it cannot be read.
size_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long total = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &total, &resident);
  std::fclose(statm);
  if (read != 2) return 0;
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::string Text(size_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

size_t DataBudget(size_t memoryLimit) {
  const size_t reserve = ResidentBytes() + kProcessSlack;
  if (memoryLimit / 2 > reserve) return memoryLimit - reserve;
  return memoryLimit / 2;
}

size_t SortWorkPerRecord(const std::vector<SortKey>& keys, int32_t tieOrder) {
  size_t width = tieOrder != SORT_TIE_SPEED ? 4 : 0;
  for (const SortKey& key : keys) width += static_cast<size_t>(key.length);
  return (width + 3) / 4 * 4 + 16;
}

MemoryPlan PlanMemory(size_t dataBudget, size_t recordLength, size_t sortWorkPerRecord) {
  if (dataBudget < recordLength + sortWorkPerRecord || dataBudget < 2 * recordLength) {
    throw FileError("the memory limit leaves " + Text(dataBudget) +
                    " for data, too little for records of " + Text(recordLength));
  }
  MemoryPlan plan;
  plan.blockRecords = dataBudget / (recordLength + sortWorkPerRecord);
  plan.fanIn =
      std::clamp(dataBudget / std::max(kMinRunBuffer, recordLength), size_t{2}, kMaxFanIn);
  plan.fanIn = std::min(plan.fanIn, dataBudget / recordLength);
  plan.runBuffer = dataBudget / plan.fanIn / recordLength * recordLength;
  return plan;
}

std::vector<uint64_t> PlanPieces(uint64_t records, unsigned threads) {
  if (records == 0) return {};
  uint64_t count = std::max<uint64_t>(threads, 1);
  count = std::max(count, (records + kMaxRecordsPerLibraryCall - 1) / kMaxRecordsPerLibraryCall);
  count = std::min(count, records);
  std::vector<uint64_t> pieces(count, records / count);
  for (uint64_t i = 0; i < records % count; ++i) ++pieces[i];
  return pieces;
}

}  // namespace fixrec::filesort
