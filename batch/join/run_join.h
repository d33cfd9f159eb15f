// Running a job whose records come from a join: each input put in key order (sorted, or
// read as it stands when SORTED), the joined records made from the two, and the job's
// own statements run on them as on its input records.
#ifndef FIXREC_BATCH_JOIN_RUN_JOIN_H
#define FIXREC_BATCH_JOIN_RUN_JOIN_H

#include "batch/job_plan.h"
#include "batch/join/join_plan.h"
#include "batch/run_job.h"
#include "filesort/file_sort.h"

namespace fixrec::batch {

// Runs the job `plan` (whose input length is the joined record's) on the joined records of
// `join`. `files` gives the memory limit, temporary folders, threads and outputs as for
// RunJob; its inputs are not read. Throws filesort::FileError as RunJob does, also for an
// input of the join (unreadable, out of order when SORTED, a bad key field); no output is
// then left behind, and no temporary file.
JobResult RunJoinJob(const JoinPlan& join, const JobPlan& plan,
                     const filesort::SortSettings& files);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_JOIN_RUN_JOIN_H
