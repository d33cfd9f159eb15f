// The merge of inputs that are each sorted already, checking their order on the way.
#include <algorithm>

#include "filesort/file_sort.h"
#include "filesort/input_files.h"
#include "filesort/memory_plan.h"
#include "filesort/output_file.h"
#include "filesort/progress.h"
#include "filesort/record_merger.h"
#include "filesort/run_passes.h"
#include "filesort/run_store.h"
#include "filesort/work_buffer.h"

namespace fixrec::filesort {
namespace {

// Merges inputs [first, first + count) into a writer, each read through its own buffer.
void MergeInputs(std::vector<InputFile>& inputs, size_t first, size_t count,
                 const RecordOrder& order, const SortSettings& settings, const MemoryPlan& plan,
                 uint8_t* buffers, GatherWriter& writer, Progress& progress) {
  std::vector<RecordCursor> cursors;
  for (size_t i = 0; i < count; ++i) {
    InputFile& input = inputs[first + i];
    cursors.push_back(RecordCursor::Stream(input.fd, settings.recordLength,
                                           buffers + i * plan.runBuffer, plan.runBuffer,
                                           input.name));
    cursors.back().VerifyOrder(&order);
  }
  MergeRecords(cursors, order, settings.tieOrder == SORT_TIE_REVERSE_ORDER, settings.recordLength,
               writer, [&](uint64_t written) {
                 if (progress.Due()) progress.Show("merged " + std::to_string(written) + " records");
               });
}

}  // namespace

void MergeFiles(const SortSettings& settings) {
  const RecordOrder order(settings.keys);
  std::vector<InputFile> inputs;
  if (settings.inputs.empty()) inputs.push_back(OpenInput("-", settings.recordLength));
  for (const std::string& path : settings.inputs) {
    inputs.push_back(OpenInput(path, settings.recordLength));
  }
  OutputFile output(settings.output);
  Progress progress(settings.showProgress);
  const MemoryPlan plan = PlanMemory(DataBudget(settings.memoryLimit), settings.recordLength, 0);
  WorkBuffer buffers = AllocateBuffer(plan.fanIn * plan.runBuffer, "the merge buffers");

  if (inputs.size() <= plan.fanIn) {
    GatherWriter writer(output);
    MergeInputs(inputs, 0, inputs.size(), order, settings, plan, buffers.get(), writer,
                progress);
  } else {
    // More inputs than one merge takes: consecutive groups become runs first.
    RunStore runs(settings.tempFolder, settings.recordLength);
    for (size_t first = 0; first < inputs.size(); first += plan.fanIn) {
      const size_t count = std::min(plan.fanIn, inputs.size() - first);
      GatherWriter writer(runs);
      MergeInputs(inputs, first, count, order, settings, plan, buffers.get(), writer, progress);
      runs.EndRun();
      for (size_t i = first; i < first + count; ++i) inputs[i].file = FileDescriptor();
    }
    buffers.reset();
    MergeAllRuns(runs, order, settings, plan, output, progress);
  }
  output.Commit();
}

}  // namespace fixrec::filesort
