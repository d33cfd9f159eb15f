// The merge of inputs that are each sorted already, checking their order on the way.
#include <algorithm>
#include <functional>
#include <optional>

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

// Makes the cursor of input i, reading through `bytes` bytes at `buffer`.
using OpenCursor = std::function<RecordCursor(size_t i, uint8_t* buffer, size_t bytes)>;

// Merges inputs [first, first + count) into a writer, each read through its own buffer
// (`last`: the sink is the output).
void MergeInputs(const OpenCursor& open, size_t first, size_t count, const RecordOrder& order,
                 const SortSettings& settings, const MemoryPlan& plan, ByteSink& sink, bool last,
                 Progress& progress) {
  const size_t each = plan.RunBuffer(count, settings.recordLength);
  WorkBuffer buffers = AllocateBuffer(count * each, "the merge buffers");
  RecordWriter writer(sink, plan.writeBuffer);
  std::vector<RecordCursor> cursors;
  for (size_t i = 0; i < count; ++i)
    cursors.push_back(open(first + i, buffers.get() + i * each, each));
  const bool laterFirst = settings.tieOrder == SORT_TIE_REVERSE_ORDER;
  const auto onProgress = [&](uint64_t merged) {
    if (progress.Due()) progress.Show("merged " + std::to_string(merged) + " records");
  };
  if (settings.combiner != nullptr) {
    MergeRecords(cursors, order, laterFirst, *settings.combiner, false, last, writer, onProgress);
    return;
  }
  MergeRecords(cursors, order, laterFirst, settings.recordLength, writer, onProgress);
}

}  // namespace

void MergeFiles(const SortSettings& settings) {
  const RecordOrder order(settings.keys);
  const size_t length = settings.recordLength;
  std::vector<InputFile> inputs;
  std::vector<FieldChecker> fields;  // one per input; the cursors hold pointers into it
  const std::vector<RecordSource*>& sources = settings.sortedSources;
  if (sources.empty()) {
    const std::vector<std::string> paths =
        settings.inputs.empty() ? std::vector<std::string>{"-"} : settings.inputs;
    fields.reserve(paths.size());
    for (const std::string& path : paths) {
      inputs.push_back(OpenInput(path, length));
      fields.emplace_back(settings, inputs.back().name, CheckedAsRead(settings, path));
    }
  }
  const size_t count = sources.empty() ? inputs.size() : sources.size();
  const OpenCursor open = [&](size_t i, uint8_t* buffer, size_t bytes) {
    if (!sources.empty()) return RecordCursor::FromSource(*sources[i], length, buffer, bytes);
    RecordCursor cursor =
        RecordCursor::Stream(inputs[i].fd, length, buffer, bytes, inputs[i].name, &fields[i]);
    cursor.VerifyOrder(&order);
    return cursor;
  };
  std::optional<OutputFile> file;
  ByteSink& output = settings.sink ? *settings.sink : file.emplace(settings.output, settings.sync);
  for (const InputFile& input : inputs) {
    // A merge writes while it reads: an input that is also the output written in place
    // would be overwritten before it is read.
    if (file && file->WritesInto(input.fd)) {
      throw FileError("cannot merge into '" + file->path() + "' in place: it is also an input (" +
                      "its folder may not be written); write the output elsewhere");
    }
  }
  Progress progress(settings.showProgress);
  const MemoryPlan plan = PlanMemory(DataBudget(settings.memoryLimit), length, 0, 1);

  if (count <= plan.fanIn) {
    MergeInputs(open, 0, count, order, settings, plan, output, true, progress);
  } else {
    // More inputs than one merge takes: consecutive groups become runs first.
    RunStore runs(settings.TempFolder(0), length);
    for (size_t first = 0; first < count; first += plan.fanIn) {
      const size_t group = std::min(plan.fanIn, count - first);
      MergeInputs(open, first, group, order, settings, plan, runs, false, progress);
      runs.EndRun();
      for (size_t i = first; i < first + group && !inputs.empty(); ++i) {
        inputs[i].file = FileDescriptor();
      }
    }
    MergeAllRuns(runs, order, settings, plan, output, progress);
  }
  if (file) file->Commit();
}

}  // namespace fixrec::filesort
