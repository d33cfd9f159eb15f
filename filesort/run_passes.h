// Merge passes over sorted runs: consecutive runs merged together, at most fanIn at a
// time, until one last merge writes the output.
#ifndef FIXREC_FILESORT_RUN_PASSES_H
#define FIXREC_FILESORT_RUN_PASSES_H

#include <cstdint>

#include "filesort/byte_sink.h"
#include "filesort/file_sort.h"
#include "filesort/memory_plan.h"
#include "filesort/output_file.h"
#include "filesort/progress.h"
#include "filesort/record_order.h"
#include "filesort/run_store.h"

namespace fixrec::filesort {

// Merges the runs of `runs` into the output, in passes when there are more than
// plan.fanIn (a second run store is made in settings.TempFolder(1) for them). Ties go to the
// earlier run, or the later with tie order reverse. The buffers of each merge are
// obtained for it (plan.RunBuffer per run, plan.writeBuffer to write).
void MergeAllRuns(RunStore& runs, const RecordOrder& order, const SortSettings& settings,
                  const MemoryPlan& plan, ByteSink& output, Progress& progress);

}  // namespace fixrec::filesort

#endif  // FIXREC_FILESORT_RUN_PASSES_H
