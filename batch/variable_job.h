// Running a planned job over records of varying length: VB records (every stage), and
// text lines (the order and INCLUDE/OMIT only).
//
// The stages are those of job_plan.h. SKIPREC, STOPAFT and INREC are applied as the inputs
// are read, into a temporary file of VB records that the file sort then orders (without
// them the file sort reads the inputs itself, INCLUDE/OMIT as its filter). The sorted
// records reach SUM and the outputs one by one, each with its own length:
//
//   - SUM: records with equal keys (a key past a record's end padded with binary zeros)
//     keep the first record, the others' sum fields added into it. A record too short to
//     hold every sum field is an error that names it, unless VLSHRT (OPTION VLSHRT or
//     --pad-short): then it is never summed, neither it nor the record it meets is
//     dropped, and it stays apart as a record whose sum would overflow does.
//   - OUTREC and the OUTFILs: the reformats of variable_reformat.h.
//
// Every record is checked before anything is written (a record or field the job cannot
// take stops it with nothing written; errors name the input and the record), except
// faults that only the sorted records show (a field a reformat cannot write), which name
// the record after the sort; no output is then left behind either.
#ifndef FIXREC_BATCH_VARIABLE_JOB_H
#define FIXREC_BATCH_VARIABLE_JOB_H

#include "batch/job_plan.h"
#include "batch/run_job.h"
#include "filesort/file_sort.h"

namespace fixrec::batch {

// Runs the plan over `files` (recordFormat Variable or Lines; recordLength the longest
// record; keys those of the plan, or none to order by the whole record). Throws
// filesort::FileError, and JobConflict for a line job with a stage other than the order
// and INCLUDE/OMIT.
JobResult RunVariableJob(const JobPlan& plan, const filesort::SortSettings& files);

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_VARIABLE_JOB_H
