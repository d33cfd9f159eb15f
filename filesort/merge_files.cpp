// The merge of inputs that are each sorted already, checking their order on the way.
#include <algorithm>
#include <cstring>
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
#include "filesort/variable_records.h"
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

// Opens every input (standard input when none is named), each with the checker of its
// fields as it is read; `fields` must not grow afterwards (cursors point into it).
// fileRoom: how many more files this process may open (OpenFileRoom).
void OpenInputs(const SortSettings& settings, size_t fileRoom, std::vector<InputFile>& inputs,
                std::vector<FieldChecker>& fields) {
  const std::vector<std::string> paths =
      settings.inputs.empty() ? std::vector<std::string>{"-"} : settings.inputs;
  fields.reserve(paths.size());
  // More inputs than may be open at once: each is opened and checked now, then closed
  // until it is read (GNU sort -m merges so, too).
  const bool keepOpen = paths.size() <= fileRoom;
  for (const std::string& path : paths) {
    inputs.push_back(OpenInput(path, settings.recordLength));
    fields.emplace_back(settings, inputs.back().name, CheckedAsRead(settings, path));
    if (!keepOpen) CloseForNow(inputs.back());
  }
}

// The inputs read one after another, each checked as the merge checks it (its fields, and
// its order record by record), through one buffer. Every input is opened when the set is
// made, so a bad one fails before any work.
class OrderedInputs : public RecordSource {
 public:
  OrderedInputs(const SortSettings& settings, const RecordOrder& order)
      : order_(order),
        length_(settings.recordLength),
        bufferBytes_(std::max<size_t>(BufferBytes / length_, 1) * length_),
        buffer_(AllocateBuffer(bufferBytes_, "the read buffer")),
        paths_(settings.inputs.empty() ? std::vector<std::string>{"-"} : settings.inputs) {
    OpenInputs(settings, OpenFileRoom(), inputs_, fields_);
  }

  size_t Read(uint8_t* dest, size_t records) override {
    size_t done = 0;
    while (done < records && !AtEnd()) {
      std::memcpy(dest + done * length_, cursor_->current(), length_);
      ++done;
      cursor_->Advance();
    }
    return done;
  }

  bool AtEnd() override {
    while (!cursor_ || cursor_->current() == nullptr) {
      if (cursor_) inputs_[next_ - 1].file = FileDescriptor();  // closes the input read
      if (next_ == inputs_.size()) return true;
      InputFile& input = inputs_[next_];
      Reopen(input, paths_[next_]);
      cursor_.emplace(RecordCursor::Stream(input.fd, length_, buffer_.get(), bufferBytes_,
                                           input.name, &fields_[next_]));
      cursor_->VerifyOrder(&order_);
      ++next_;
    }
    return false;
  }

 private:
  static constexpr size_t BufferBytes = size_t{1} << 20;
  const RecordOrder& order_;
  size_t length_;
  size_t bufferBytes_;
  WorkBuffer buffer_;
  std::vector<std::string> paths_;  // to open again an input closed until its turn
  std::vector<InputFile> inputs_;
  std::vector<FieldChecker> fields_;  // one per input; the cursor holds a pointer into it
  std::optional<RecordCursor> cursor_;
  size_t next_ = 0;  // the input the next cursor reads
};

// The merge whose equal keys come in the exact reverse of the input order (the inputs
// taken as one stream): a stable sort of that stream with the reverse tie order, each
// input checked to be in order as it is read. The merge's own tie rule could only put
// later inputs first, each input's equal records still in their order.
void MergeInExactReverse(const SortSettings& settings, const RecordOrder& order) {
  OrderedInputs inputs(settings, order);
  SortSettings sort = settings;
  sort.source = &inputs;
  SortFiles(sort);
}

}  // namespace

void MergeFiles(const SortSettings& settings) {
  if (settings.recordFormat != RecordFormat::Fixed) {
    MergeVariableFiles(settings);
    return;
  }
  const RecordOrder order(settings.keys);
  if (settings.tieOrder == SORT_TIE_REVERSE_ORDER && settings.sortedSources.empty()) {
    MergeInExactReverse(settings, order);
    return;
  }
  const size_t length = settings.recordLength;
  std::vector<InputFile> inputs;
  std::vector<FieldChecker> fields;  // one per input; the cursors hold pointers into it
  const std::vector<RecordSource*>& sources = settings.sortedSources;
  const size_t fileRoom = OpenFileRoom();
  if (sources.empty()) OpenInputs(settings, fileRoom, inputs, fields);
  const size_t count = sources.empty() ? inputs.size() : sources.size();
  const OpenCursor open = [&](size_t i, uint8_t* buffer, size_t bytes) {
    if (!sources.empty()) return RecordCursor::FromSource(*sources[i], length, buffer, bytes);
    Reopen(inputs[i], settings.inputs.empty() ? "-" : settings.inputs[i]);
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
    if (file) RefuseWritingInto(*file, input.fd, file->path(), "merge");
  }
  Progress progress(settings.showProgress);
  const MemoryPlan plan = PlanMemory(DataBudget(settings.memoryLimit), length, 0, 1);
  // A group of inputs is merged with all of its files open.
  const size_t fanIn = sources.empty() ? std::min(plan.fanIn, fileRoom) : plan.fanIn;

  if (count <= fanIn) {
    MergeInputs(open, 0, count, order, settings, plan, output, true, progress);
  } else {
    // More inputs than one merge takes: consecutive groups become runs first.
    RunStore runs(settings.TempFolder(0), length);
    for (size_t first = 0; first < count; first += fanIn) {
      const size_t group = std::min(fanIn, count - first);
      MergeInputs(open, first, group, order, settings, plan, runs, false, progress);
      runs.EndRun();
      for (size_t i = first; i < first + group && !inputs.empty(); ++i) CloseForNow(inputs[i]);
    }
    MergeAllRuns(runs, order, settings, plan, output, progress);
  }
  if (file) file->Commit();
}

}  // namespace fixrec::filesort
