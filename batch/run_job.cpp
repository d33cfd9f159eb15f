#include "batch/run_job.h"

#include <vector>

#include "batch/output_stage.h"
#include "batch/staged_input.h"
#include "batch/sum_combiner.h"

namespace fixrec::batch {
namespace {

constexpr size_t CopyChunkBytes = size_t{1} << 20;

// True when records reach the sort exactly as they are read, so the file sort may read
// (or map) the inputs itself.
bool ReadsPlainRecords(const JobPlan& plan) {
  return plan.skip == 0 && !plan.stopAfter && !plan.selection && !plan.inrec;
}

}  // namespace

JobResult RunJob(const JobPlan& plan, const filesort::SortSettings& files) {
  // A merge is a stable sort of its inputs taken one after another, which gives the
  // merge's order exactly once each input is checked to be in order.
  const bool merge = plan.ordering == Ordering::Merge;
  std::optional<StagedInput> staged;
  if (plan.ordering == Ordering::Copy || merge || !ReadsPlainRecords(plan)) {
    staged.emplace(plan, files.inputs, merge);
  }
  OutputStage outputs(plan);
  std::optional<SumCombiner> sums;
  if (plan.sum) sums.emplace(*plan.sum, plan.keys, plan.sortLength, outputs.duplicates());
  if (plan.ordering == Ordering::Copy) {
    std::vector<uint8_t> chunk(std::max<size_t>(CopyChunkBytes / plan.sortLength, 1) *
                               plan.sortLength);
    while (const size_t count = staged->Read(chunk.data(), chunk.size() / plan.sortLength)) {
      for (size_t i = 0; i < count; ++i) outputs.Take(chunk.data() + i * plan.sortLength);
    }
  } else {
    filesort::SortSettings settings = files;
    settings.recordLength = plan.sortLength;
    settings.keys = plan.keys;
    settings.tieOrder = SORT_TIE_INPUT_ORDER;  // stable whatever the statements say
    settings.source = staged ? &*staged : nullptr;
    settings.sink = &outputs;
    settings.combiner = sums ? &*sums : nullptr;
    filesort::SortFiles(settings);
  }
  outputs.Finish();
  return {sums ? sums->overflows() : 0};
}

}  // namespace fixrec::batch
