// The main output written by the threads of the final merge, each in its own range, with
// OUTREC applied on those threads: for jobs whose records after the sort go to the main
// output only and whose OUTREC rebuilds records independently of each other.
#ifndef FIXREC_BATCH_PARALLEL_OUTPUT_H
#define FIXREC_BATCH_PARALLEL_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "batch/job_plan.h"
#include "filesort/output_file.h"

namespace fixrec::batch {

class ParallelOutput {
 public:
  // True for a plan whose sorted records go to the main output only (no OUTFIL, no
  // dropped-record output) through no OUTREC or one that is RecordBuild::ByIndex().
  static bool Fits(const JobPlan& plan);

  // Writes into `main`, which must outlive this.
  ParallelOutput(const JobPlan& plan, filesort::OutputFile& main);
  ~ParallelOutput();

  // Reserves the output for the next `bytes` of records as sorted (JobPlan::sortedLength):
  // the whole output at once, or one range after another; returns the offset of the
  // range's first record among the records as sorted (0 for the first range), or -1 when
  // the main output cannot take ranges (a pipe, a device).
  int64_t Reserve(uint64_t bytes);

  // Writes the sorted records at `offset` (bytes of records as sorted) after OUTREC, or
  // without the mapped bytes of AQ keys, into their place of the main output. Threads may call it
  // at once for disjoint ranges. Throws FileError (a failed write; a field that OUTREC cannot read,
  // named with its record counted from 1).
  void WriteAt(const uint8_t* data, size_t bytes, int64_t offset);

 private:
  struct Worker;
  std::unique_ptr<Worker> TakeWorker();
  void GiveBack(std::unique_ptr<Worker> worker);

  const JobPlan& plan_;
  filesort::OutputFile& main_;
  int64_t base_ = -1;      // where the first reserved range of the main output starts
  uint64_t reserved_ = 0;  // bytes of records as sorted in the ranges reserved so far
  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> idle_;  // each thread's OUTREC state, between calls
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_PARALLEL_OUTPUT_H
