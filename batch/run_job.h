// Running a planned job over files: the stages before the sort feed the file sort's
// blocks, the stages after it take the sorted records, and every output is written to a
// temporary file and put in place only when all of them are complete.
#ifndef FIXREC_BATCH_RUN_JOB_H
#define FIXREC_BATCH_RUN_JOB_H

#include <cstdint>
#include <string>
#include <vector>

#include "batch/job_plan.h"
#include "filesort/file_sort.h"
#include "filesort/record_source.h"

namespace fixrec::batch {

struct JobResult {
  uint64_t overflows = 0;  // records kept apart because a sum would not fit its field
  // OUTFIL outputs that received no record under NULLOFL=RC4 (the run ends with status 4)
  std::vector<std::string> emptyOutputs;
};

// Runs the plan. `files` gives the inputs (none: standard input), memory limit, temporary
// folder, threads, progress and the tie order (input, or reverse: equal keys in the exact
// reverse of input order, so SUM keeps the last record of each key); its keys, outputs and
// record length are the plan's.
// Throws filesort::FileError (the message names the file and the record: an unreadable
// input, a merge input out of order, a field a condition or sum cannot read, a full
// disk); no output is then left behind.
// With `records` (not owned), the job reads its input records from there (a join's)
// instead of files.inputs; such a job sorts or copies, it does not merge.
// True when records reach the sort exactly as they are read (no SKIPREC, STOPAFT, INCLUDE
// or OMIT, INREC, nor AQ key that adds its mapped bytes), so the file sort may read (or
// map) the inputs itself and a copy may pass them on as they come.
bool ReadsPlainRecords(const JobPlan& plan);

JobResult RunJob(const JobPlan& plan, const filesort::SortSettings& files,
                 filesort::RecordSource* records = nullptr);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_RUN_JOB_H
