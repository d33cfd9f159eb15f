#include "batch/run_job.h"

#include <memory>
#include <vector>

#include "batch/output_stage.h"
#include "batch/staged_input.h"
#include "batch/sum_combiner.h"
#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "filesort/input_files.h"

namespace fixrec::batch {
namespace {

constexpr size_t CopyChunkBytes = size_t{1} << 20;
// Raw records of each merge input read at a time (besides the merge's own buffer of it).
constexpr size_t MergeChunkBytes = size_t{64} << 10;

// Merges the inputs, each staged on its own and checked to be in order after INREC.
// SKIPREC and STOPAFT count the inputs as one stream, one input after another: the skip is
// shared out by the inputs' sizes. A STOPAFT, a skip past an input of unknown size, an
// output written in place into an input, --tie reverse, or more inputs than files may be
// open at once takes the inputs as that one stream and sorts it stably, which gives the
// merge's order once each input is checked.
void Merge(const JobPlan& plan, const OutputStage& outputs, filesort::SortSettings& settings) {
  const std::vector<std::string> standardInput{"-"};
  const std::vector<std::string>& paths = settings.inputs.empty() ? standardInput : settings.inputs;
  std::vector<std::unique_ptr<StagedInput>> inputs;
  uint64_t skip = plan.skip;
  // Equal keys in the exact reverse of the input order come from a stable sort of the
  // one stream with that tie order; the merge itself could only put later inputs first.
  // More inputs than may be open at once cannot be merged in one pass of staged inputs;
  // the one stream opens each input only while it is read.
  bool oneStream = plan.stopAfter.has_value() || settings.tieOrder == SORT_TIE_REVERSE_ORDER ||
                   paths.size() > filesort::OpenFileRoom();
  for (size_t i = 0; i < paths.size() && !oneStream; ++i) {
    inputs.push_back(std::make_unique<StagedInput>(plan, std::vector<std::string>{paths[i]}, true,
                                                   skip, MergeChunkBytes));
    const auto records = inputs.back()->RawRecords();
    if (!records && skip > 0) oneStream = true;
    skip -= std::min(skip, records.value_or(0));
    // A merge writes while it reads: an output written in place into this input would
    // overwrite records before they are read. The sort reads every input first.
    const filesort::InputFile* file = inputs.back()->OnlyRegularFile();
    if (file != nullptr && outputs.WritesInto(file->fd)) oneStream = true;
  }
  if (oneStream) {
    inputs.clear();
    StagedInput staged(plan, settings.inputs, true);
    settings.source = &staged;
    filesort::SortFiles(settings);
    return;
  }
  for (const auto& input : inputs) settings.sortedSources.push_back(input.get());
  filesort::MergeFiles(settings);
}

// The records a join gives are named so in messages.
constexpr const char* JoinedRecordsName = "the joined records";

}  // namespace

bool ReadsPlainRecords(const JobPlan& plan) {
  return plan.skip == 0 && !plan.stopAfter && !plan.selection && !plan.inrec && !plan.stagedKeys;
}

JobResult RunJob(const JobPlan& plan, const filesort::SortSettings& files,
                 filesort::RecordSource* records) {
  OutputStage outputs(plan);
  if (records != nullptr) records->RefuseOutput(outputs);
  std::optional<SumCombiner> sums;
  if (plan.sum) {
    sums.emplace(*plan.sum, plan.keys, plan.sortedLength, plan.sortLength, outputs.duplicates());
  }
  filesort::SortSettings settings = files;
  settings.recordLength = plan.sortedLength;
  settings.keys = plan.keys;
  settings.tieOrder =
      files.tieOrder == SORT_TIE_REVERSE_ORDER ? SORT_TIE_REVERSE_ORDER : SORT_TIE_INPUT_ORDER;
  settings.sink = &outputs;
  settings.combiner = sums ? &*sums : nullptr;
  if (plan.ordering == Ordering::Merge) {
    Merge(plan, outputs, settings);
  } else if (plan.ordering == Ordering::Copy && records != nullptr && ReadsPlainRecords(plan)) {
    // Records that no stage changes go from the caller's source to the outputs.
    std::vector<uint8_t> chunk(std::max<size_t>(CopyChunkBytes / plan.sortLength, 1) *
                               plan.sortLength);
    while (const size_t count = records->Read(chunk.data(), chunk.size() / plan.sortLength)) {
      for (size_t i = 0; i < count; ++i) outputs.Take(chunk.data() + i * plan.sortLength);
    }
  } else if (plan.ordering == Ordering::Copy) {
    std::optional<StagedInput> stagedInput;
    if (records != nullptr) {
      stagedInput.emplace(plan, *records, JoinedRecordsName);
    } else {
      stagedInput.emplace(plan, files.inputs, false);
    }
    StagedInput& staged = *stagedInput;
    std::vector<uint8_t> chunk(std::max<size_t>(CopyChunkBytes / plan.sortLength, 1) *
                               plan.sortLength);
    while (const size_t count = staged.Read(chunk.data(), chunk.size() / plan.sortLength)) {
      for (size_t i = 0; i < count; ++i) outputs.Take(chunk.data() + i * plan.sortLength);
    }
  } else {
    std::optional<StagedInput> staged;
    if (records != nullptr) {
      staged.emplace(plan, *records, JoinedRecordsName);
    } else if (!ReadsPlainRecords(plan)) {
      staged.emplace(plan, files.inputs, false);
    }
    if (staged) {
      settings.source = &*staged;
      filesort::SortFiles(settings);
    } else {
      // The file sort reads the inputs itself: their keys and sum fields are checked as
      // `--key` sorts check keys, before anything is written.
      settings.source = nullptr;
      if (plan.sum) settings.valueFields = plan.sum->CheckedFields();
      filesort::CheckInputFields(settings);
      filesort::SortFilesCheckedAsRead(settings);
    }
  }
  std::vector<std::string> empty = outputs.Finish();
  return {sums ? sums->overflows() : 0, std::move(empty)};
}

}  // namespace fixrec::batch
