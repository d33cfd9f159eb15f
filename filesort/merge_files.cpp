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

// Merges inputs [first, first + count) into a writer, each read through its own buffer
// (`last`: the sink is the output).
void MergeInputs(std::vector<InputFile>& inputs, size_t first, size_t count,
                 const RecordOrder& order, const SortSettings& settings, const MemoryPlan& plan,
                 ByteSink& sink, bool last, Progress& progress) {
  const size_t each = plan.RunBuffer(count, settings.recordLength);
  WorkBuffer buffers = AllocateBuffer(count * each, "the merge buffers");
  RecordWriter writer(sink, plan.writeBuffer);
  std::vector<RecordCursor> cursors;
  for (size_t i = 0; i < count; ++i) {
    InputFile& input = inputs[first + i];
    cursors.push_back(RecordCursor::Stream(input.fd, settings.recordLength,
                                           buffers.get() + i * each, each, input.name));
    cursors.back().VerifyOrder(&order);
  }
  const bool laterFirst = settings.tieOrder == SORT_TIE_REVERSE_ORDER;
  const auto onProgress = [&](uint64_t merged) {
    if (progress.Due()) progress.Show("merged " + std::to_string(merged) + " records");
  };
  if (settings.combiner != nullptr) {
    const auto stage = settings.combiner->Begin(writer, false, last);
    MergeRecords(cursors, order, laterFirst, *stage, onProgress);
    stage->Finish();
    writer.Flush();
    return;
  }
  MergeRecords(cursors, order, laterFirst, settings.recordLength, writer, onProgress);
}

}  // namespace

void MergeFiles(const SortSettings& settings) {
  const RecordOrder order(settings.keys);
  std::vector<InputFile> inputs;
  if (settings.inputs.empty()) inputs.push_back(OpenInput("-", settings.recordLength));
  for (const std::string& path : settings.inputs) {
    inputs.push_back(OpenInput(path, settings.recordLength));
  }
  OutputFile output(settings.output, settings.sync);
  for (const InputFile& input : inputs) {
    // A merge writes while it reads: an input that is also the output written in place
    // would be overwritten before it is read.
    if (output.WritesInto(input.fd)) {
      throw FileError("cannot merge into '" + output.path() + "' in place: it is also an input (" +
                      "its folder may not be written); write the output elsewhere");
    }
  }
  Progress progress(settings.showProgress);
  const MemoryPlan plan = PlanMemory(DataBudget(settings.memoryLimit), settings.recordLength, 0, 1);

  if (inputs.size() <= plan.fanIn) {
    MergeInputs(inputs, 0, inputs.size(), order, settings, plan, output, true, progress);
  } else {
    // More inputs than one merge takes: consecutive groups become runs first.
    RunStore runs(settings.tempFolder, settings.recordLength);
    for (size_t first = 0; first < inputs.size(); first += plan.fanIn) {
      const size_t count = std::min(plan.fanIn, inputs.size() - first);
      MergeInputs(inputs, first, count, order, settings, plan, runs, false, progress);
      runs.EndRun();
      for (size_t i = first; i < first + count; ++i) inputs[i].file = FileDescriptor();
    }
    MergeAllRuns(runs, order, settings, plan, output, progress);
  }
  output.Commit();
}

}  // namespace fixrec::filesort
