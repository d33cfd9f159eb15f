// How the file sort divides its memory limit: the record block that is sorted at once,
// the buffers of a merge, and how many runs one merge takes. All sizes are bytes unless a
// name says records.
#ifndef FIXREC_FILESORT_MEMORY_PLAN_H
#define FIXREC_FILESORT_MEMORY_PLAN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sortlib/sortlib.h"

namespace fixrec::filesort {

// The most records one call of the sort library may take: its counts are int32_t.
constexpr uint64_t MaxRecordsPerLibraryCall = INT32_MAX;
// The most runs one merge takes, however much memory there is.
constexpr size_t MaxFanIn = 128;
// The smallest read buffer worth giving a run in a merge (larger reads are cheaper), and
// the largest (beyond it reads get no cheaper).
constexpr size_t MinRunBuffer = size_t{64} << 10;
constexpr size_t MaxRunBuffer = size_t{4} << 20;
// The largest buffer of a writer (larger writes get no cheaper).
constexpr size_t MaxWriteBuffer = size_t{256} << 10;

// The part of a whole-process memory limit that the data may use: the limit less what the
// process holds already (code, libraries, thread stacks), measured at the call. A limit too
// small to hold even that (under about twice the process's own size) bounds the data
// buffers alone, at half the limit.
size_t DataBudget(size_t memoryLimit);

// Work memory per record of the sort library's order of a piece, for every key list and
// tie order: its radix sort's 24 bytes, which it tries first with every tie order (the
// partition it may fall back to with tie order 0 needs at most 16, after releasing them).
constexpr size_t SortWorkPerRecord = 24;

struct MemoryPlan {
  size_t writeBuffer = 0;   // of each writer; `writers` of them are set aside
  unsigned writers = 1;     // threads that may write at once
  size_t blockRecords = 0;  // records read and sorted at once (with their sort work)
  size_t fanIn = 0;         // runs merged at once, at least 2
  size_t dataBudget = 0;

  // The read buffer of each of `sources` runs or inputs merged at once (sources <= fanIn):
  // a multiple of the record length, at most MaxRunBuffer, sources x it <= the budget.
  size_t RunBuffer(size_t sources, size_t recordLength) const;
};

// Divides a data budget, setting aside a write buffer for each of `threads` writers.
// Throws FileError when the rest cannot hold one record to sort or two in a merge.
MemoryPlan PlanMemory(size_t dataBudget, size_t recordLength, size_t sortWorkPerRecord,
                      unsigned threads);

// Cuts `records` into pieces for the sort library: at least one piece per thread (when
// there are that many records), none larger than MaxRecordsPerLibraryCall, sizes as
// equal as possible, in input order. Returns the piece sizes; empty for 0 records.
std::vector<uint64_t> PlanPieces(uint64_t records, unsigned threads);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_MEMORY_PLAN_H
