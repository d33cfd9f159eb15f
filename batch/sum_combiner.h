// SUM (and SUM FIELDS=NONE) wherever records with equal keys meet: within each sorted
// piece that becomes a run, in every merge pass, and in the last merge or, when nothing
// was combined before, over the sorted records as they reach the outputs.
//
// Each stage keeps the first record of a run of equal keys and adds the summed fields of
// the others into it. A record whose addition would overflow its field is not added: it
// stays apart, becoming the kept record for the rest of its run, and it stays apart in
// every later stage (records with equal keys in one stage's input sequence are apart for
// that reason). Only the last stage counts the records that stay apart and writes the
// dropped records to the duplicates output, so each is counted or written once.
#ifndef FIXREC_BATCH_SUM_COMBINER_H
#define FIXREC_BATCH_SUM_COMBINER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "batch/record_sum.h"
#include "filesort/record_combiner.h"
#include "sortlib/sortlib.h"

namespace fixrec::batch {

class SumCombiner : public filesort::RecordCombiner {
 public:
  // `sum` and `keys` must outlive the combiner; `duplicates` (may be null, not owned)
  // takes the records the last stage drops, in the order it drops them: the first
  // `droppedLength` bytes of each (the record without the mapped bytes of AQ keys).
  SumCombiner(const RecordSum& sum, const std::vector<SortKey>& keys, size_t recordLength,
              size_t droppedLength, filesort::RecordWriter* duplicates);

  std::unique_ptr<Stage> Begin(filesort::RecordWriter& writer, bool sourcesCombined,
                               bool last) const override;

  // True when only the last stage combines (earlier ones pass their records on): with a
  // duplicates output, so that the dropped records come out in sorted order, and with a
  // float sum, so that a group's values are added once, in input order.
  bool LastStageOnly() const { return duplicates_ != nullptr || sum_.HasFloat(); }

  // Without a duplicates output the last stage may run in parts (each counts its own
  // overflows); the dropped records must come out in sorted order, so with one it may not.
  bool CombinesInParts() const override { return duplicates_ == nullptr; }

  // The records the last stage kept apart because a sum would not fit its field.
  uint64_t overflows() const { return overflows_.load(); }

 private:
  friend class SumStage;
  const RecordSum& sum_;
  const std::vector<SortKey>& keys_;
  size_t length_;
  size_t droppedLength_;
  filesort::RecordWriter* duplicates_;
  // Added by each part of the last stage as it finishes.
  mutable std::atomic<uint64_t> overflows_{0};
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_SUM_COMBINER_H
