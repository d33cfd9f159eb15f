// The merge of inputs that are each sorted already, checking their order on the way.
#include <algorithm>

#include "filesort/field_check.h"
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
// `paths[i]` is the path inputs[i] was opened from.
void MergeInputs(std::vector<InputFile>& inputs, const std::vector<std::string>& paths,
                 size_t first, size_t count, const RecordOrder& order, const SortSettings& settings,
                 const MemoryPlan& plan, ByteSink& sink, Progress& progress) {
  const size_t each = plan.RunBuffer(count, settings.recordLength);
  WorkBuffer buffers = AllocateBuffer(count * each, "the merge buffers");
  RecordWriter writer(sink, plan.writeBuffer);
  std::vector<RecordCursor> cursors;
  std::vector<FieldChecker> fields;
  fields.reserve(count);  // the cursors hold pointers into it
  for (size_t i = 0; i < count; ++i) {
    InputFile& input = inputs[first + i];
    fields.emplace_back(settings, input.name, CheckedAsRead(settings, paths[first + i]));
    cursors.push_back(RecordCursor::Stream(input.fd, settings.recordLength,
                                           buffers.get() + i * each, each, input.name,
                                           &fields.back()));
    cursors.back().VerifyOrder(&order);
  }
  MergeRecords(cursors, order, settings.tieOrder == SORT_TIE_REVERSE_ORDER, settings.recordLength,
               writer, [&](uint64_t written) {
                 if (progress.Due())
                   progress.Show("merged " + std::to_string(written) + " records");
               });
}

}  // namespace

void MergeFiles(const SortSettings& settings) {
  const RecordOrder order(settings.keys);
  const std::vector<std::string> paths =
      settings.inputs.empty() ? std::vector<std::string>{"-"} : settings.inputs;
  std::vector<InputFile> inputs;
  for (const std::string& path : paths) inputs.push_back(OpenInput(path, settings.recordLength));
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
    MergeInputs(inputs, paths, 0, inputs.size(), order, settings, plan, output, progress);
  } else {
    // More inputs than one merge takes: consecutive groups become runs first.
    RunStore runs(settings.tempFolder, settings.recordLength);
    for (size_t first = 0; first < inputs.size(); first += plan.fanIn) {
      const size_t count = std::min(plan.fanIn, inputs.size() - first);
      MergeInputs(inputs, paths, first, count, order, settings, plan, runs, progress);
      runs.EndRun();
      for (size_t i = first; i < first + count; ++i) inputs[i].file = FileDescriptor();
    }
    MergeAllRuns(runs, order, settings, plan, output, progress);
  }
  output.Commit();
}

}  // namespace fixrec::filesort
