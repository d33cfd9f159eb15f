// A caller's combining of records with equal keys where they meet (the batch step's SUM):
// the file sort hands the sorted records of every stage to it instead of writing them, so
// that runs shrink as they are written and again in every merge pass. The file sort only
// calls it; what "combining" means is the caller's.
#ifndef FIXREC_FILESORT_RECORD_COMBINER_H
#define FIXREC_FILESORT_RECORD_COMBINER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "filesort/byte_sink.h"

namespace fixrec::filesort {

class RecordCombiner {
 public:
  // One stage: a sorted piece written as a run, a merge pass, or the last merge.
  class Stage {
   public:
    virtual ~Stage() = default;
    // The next record in sorted order, from the stage's sorted sequence `source` (the
    // index of the piece or run it came from). The record is read during the call only.
    // Throws FileError.
    virtual void Take(const uint8_t* record, size_t source) = 0;
    // Writes what the stage still holds and returns the records it wrote in all. Throws
    // FileError.
    virtual uint64_t Finish() = 0;
  };

  virtual ~RecordCombiner() = default;

  // Begins a stage that writes into `writer` (not owned; flushed by the caller after
  // Finish). `sourcesCombined`: every sequence the stage takes was written by an earlier
  // stage, so records with equal keys within one of them are apart for a reason and stay
  // apart. `last`: the stage writes the sort's output. Stages of several threads may run
  // at once.
  virtual std::unique_ptr<Stage> Begin(RecordWriter& writer, bool sourcesCombined,
                                       bool last) const = 0;

  // True when a stage may be cut between groups of equal keys into parts that run at once,
  // each through a stage of its own, their written records put together in the parts'
  // order: the stages write nothing but into their writers, or nothing whose order matters.
  virtual bool CombinesInParts() const { return false; }
};

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RECORD_COMBINER_H
