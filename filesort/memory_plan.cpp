#include "filesort/memory_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "filesort/file_error.h"

namespace fixrec::filesort {
namespace {

// Room for thread stacks, the allocator's own bookkeeping and small allocations.
constexpr size_t ProcessSlack = size_t{2} << 20;
// The write buffers of all threads together take at most this share (1/N) of the data
// budget, so that the records keep nearly all of it.
constexpr size_t WriteBufferShares = 16;

// The resident size of this process now, or 0 when it cannot be read.
size_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long total = 0;
  unsigned long resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &total, &resident);
  std::fclose(statm);
  if (read != 2) return 0;
  // statm counts in pages, hence the scaling to bytes.
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::string Text(size_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

size_t DataBudget(size_t memoryLimit) {
  const size_t reserve = ResidentBytes() + ProcessSlack;
  // Comparing with half the limit also keeps the unsigned subtraction from wrapping.
  if (memoryLimit / 2 > reserve) return memoryLimit - reserve;
  return memoryLimit / 2;
}

MemoryPlan PlanMemory(size_t dataBudget, size_t recordLength, size_t sortWorkPerRecord,
                      unsigned threads) {
  MemoryPlan plan;
  plan.writeBuffer = std::clamp(dataBudget / WriteBufferShares / std::max(threads, 1u),
                                recordLength, std::max(MaxWriteBuffer, recordLength));
  plan.writers = std::max(threads, 1u);
  const size_t writers = plan.writeBuffer * plan.writers;
  if (writers > dataBudget || dataBudget - writers < recordLength + sortWorkPerRecord ||
      dataBudget - writers < 2 * recordLength) {
    throw FileError("the memory limit leaves " + Text(dataBudget) +
                    " for data, too little for records of " + Text(recordLength));
  }
  dataBudget -= writers;
  plan.blockRecords = dataBudget / (recordLength + sortWorkPerRecord);
  plan.fanIn = std::clamp(dataBudget / std::max(MinRunBuffer, recordLength), size_t{2}, MaxFanIn);
  plan.fanIn = std::min(plan.fanIn, dataBudget / recordLength);
  plan.dataBudget = dataBudget;
  return plan;
}

size_t MemoryPlan::RunBuffer(size_t sources, size_t recordLength) const {
  const size_t share = std::min(dataBudget / std::max<size_t>(sources, 1), MaxRunBuffer);
  // Rounds down to whole records, but never below one, so that a read can always deliver a record.
  return std::max(share / recordLength, size_t{1}) * recordLength;
}

std::vector<uint64_t> PlanPieces(uint64_t records, unsigned threads) {
  if (records == 0) return {};
  uint64_t count = std::max<uint64_t>(threads, 1);
  count = std::max(count, (records + MaxRecordsPerLibraryCall - 1) / MaxRecordsPerLibraryCall);
  count = std::min(count, records);
  std::vector<uint64_t> pieces(count, records / count);
  // The remainder goes to the first pieces: 10 records in 4 pieces become 3, 3, 2, 2.
  for (uint64_t i = 0; i < records % count; ++i) ++pieces[i];
  return pieces;
}

}  // namespace fixrec::filesort
