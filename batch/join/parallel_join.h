// A join copied to the main output by many threads: both sorted inputs, in memory, cut at
// the same keys into parts; each part's joined records counted, then made and written by
// a thread of its own at the part's place in the output. The output holds the bytes the
// join on one thread would write.
#ifndef FIXREC_BATCH_JOIN_PARALLEL_JOIN_H
#define FIXREC_BATCH_JOIN_PARALLEL_JOIN_H

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "batch/job_plan.h"
#include "batch/join/join_plan.h"
#include "batch/join/side_records.h"
#include "batch/run_job.h"

namespace fixrec::batch {

// One part of a join: the records [begin, end) of each input (F1, F2). Every record of a key
// is in the same part on both sides, and the parts follow one another in key order.
struct JoinPart {
  std::array<size_t, 2> begin{};
  std::array<size_t, 2> end{};
};

// Cuts two inputs in key order, of counts[i] records each at records[i] (of their plan's
// lengths), into at most `parts` parts of about the same number of records of the larger
// input; none is empty unless both inputs are.
std::vector<JoinPart> CutJoin(const JoinPlan& join, const std::array<const uint8_t*, 2>& records,
                              const std::array<size_t, 2>& counts, size_t parts);

// Runs the job `plan` on the joined records of `first` and `second` on `threads` threads
// when it copies the joined records unchanged but for an OUTREC that builds each record on
// its own, to the main output only, and both inputs are in memory; returns nullopt, having
// read nothing, when it does not fit (the caller joins on one thread). Throws FileError as
// RunJob does.
std::optional<JobResult> RunParallelJoin(const JoinPlan& join, const JobPlan& plan,
                                         const SideRecords& first, const SideRecords& second,
                                         unsigned threads);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_PARALLEL_JOIN_H
