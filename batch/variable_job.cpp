#include "batch/variable_job.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/output_stage.h"
#include "batch/record_condition.h"
#include "filesort/byte_sink.h"
#include "filesort/field_check.h"
#include "filesort/file_error.h"
#include "filesort/key_text.h"
#include "filesort/record_order.h"
#include "filesort/record_scanner.h"
#include "filesort/run_store.h"
#include "filesort/variable_inputs.h"
#include "filesort/variable_records.h"

namespace fixrec::batch {
namespace {

using filesort::DescriptorBytes;
using filesort::FileError;

constexpr size_t StageBufferBytes = size_t{1} << 20;

// The reason a record of `length` bytes cannot be summed, or empty when it can (VLSHRT:
// a record too short for a sum field is kept apart instead). Throws BadFieldError for a
// sum field that holds no value.
std::string SumProblem(const RecordSum& sum, bool pad, const uint8_t* record, size_t length) {
  if (length < sum.FieldsEnd()) {
    if (pad) return {};
    return "the VB record of " + std::to_string(length) +
           " bytes does not wholly hold the sum fields (up to byte " +
           std::to_string(sum.FieldsEnd()) + "); OPTION VLSHRT writes such records unsummed";
  }
  sum.Check(record);
  return {};
}

// INCLUDE/OMIT, and the check of the sum fields, where the file sort reads the records
// itself. Called on several threads at once.
class JobFilter : public filesort::RecordFilter {
 public:
  // checkSums: the records kept are the ones summed (no INREC between).
  JobFilter(const JobPlan& plan, bool pad, bool checkSums)
      : plan_(plan), pad_(pad), checkSums_(checkSums && plan.sum && plan.sum->summing()) {}
  bool Keep(const uint8_t* record, size_t length) const override {
    if (plan_.selection &&
        plan_.selection->condition.Matches(record, length) == plan_.selection->omit) {
      return false;
    }
    if (checkSums_) {
      const std::string problem = SumProblem(*plan_.sum, pad_, record, length);
      if (!problem.empty()) throw std::runtime_error(problem);
    }
    return true;
  }

 private:
  const JobPlan& plan_;
  bool pad_;
  bool checkSums_;
};

// The keys of the records being sorted; none: the whole record's data after its word.
std::vector<SortKey> ComparedKeys(const std::vector<SortKey>& keys, size_t recordLength) {
  if (!keys.empty()) return keys;
  SortKey whole = filesort::WholeRecordKey(recordLength - DescriptorBytes);
  whole.position = static_cast<int32_t>(DescriptorBytes);
  return {whole};
}

// The checks of staged records that the sort would make on them only under the staged
// file's name: a record after INREC too short for a key, a key field that holds no value
// of its type, a merge input out of order.
class StagedChecks {
 public:
  StagedChecks(const JobPlan& plan, const filesort::SortSettings& files, bool pad)
      : merge_(plan.ordering == Ordering::Merge),
        keyReach_(0),
        checkReach_(plan.variableInrec && !pad),
        checkFields_(filesort::SomeKeyIsChecked(files.keys)),
        fieldSettings_(files),
        order_(ComparedKeys(files.keys, plan.sortLength)),
        previous_(plan.sortLength, 0),
        current_(plan.sortLength, 0) {
    for (const SortKey& key : files.keys) {
      keyReach_ = std::max(keyReach_, static_cast<size_t>(key.position + key.length));
    }
    fieldSettings_.recordLength = plan.sortLength;
  }
  // The next record of input `input` (shown as `name`; `number` from 1); the reason it
  // cannot be taken, or empty. Throws FileError for a bad key field.
  std::string Check(size_t input, const std::string& name, uint64_t number, const uint8_t* record,
                    size_t length) {
    if (checkReach_ && length < keyReach_) {
      return "is " + std::to_string(length) +
             " bytes long after INREC, too short for the keys, which need " +
             std::to_string(keyReach_) +
             " (--pad-short or OPTION VLSHRT pads their fields with zeros)";
    }
    if (!merge_ && !checkFields_) return {};
    // Padded with binary zeros, as the sort's entries are.
    std::memcpy(current_.data(), record, length);
    std::memset(current_.data() + length, 0, current_.size() - length);
    if (checkFields_) {
      while (fields_.size() <= input) fields_.emplace_back(fieldSettings_, name, true);
      const uint64_t index = number - 1;
      fields_[input].Check(current_.data(), 1, &index);
    }
    if (!merge_) return {};
    const bool inOrder =
        input != input_ || !started_ || order_.Compare(previous_.data(), current_.data()) <= 0;
    std::swap(previous_, current_);
    input_ = input;
    started_ = true;
    return inOrder ? std::string() : "is out of order";
  }

 private:
  bool merge_;
  size_t keyReach_;
  bool checkReach_;
  bool checkFields_;
  filesort::SortSettings fieldSettings_;        // the staged records as the sort reads them
  std::vector<filesort::FieldChecker> fields_;  // of each input
  filesort::RecordOrder order_;
  std::vector<uint8_t> previous_;  // the input's record before, padded
  std::vector<uint8_t> current_;
  size_t input_ = 0;
  bool started_ = false;
};

// Reads every record of the inputs in order through SKIPREC, INCLUDE/OMIT, STOPAFT and
// INREC, and gives each record that comes through to `take` with the number of its input.
void ReadRecords(const JobPlan& plan, const filesort::SortSettings& files, bool pad,
                 const std::function<void(size_t, const uint8_t*, size_t)>& take) {
  filesort::SortSettings reading = files;
  // Keys on the records after INREC are checked by the sort; without INREC here, so that
  // a record too short for a key is named in its own input.
  if (plan.variableInrec) reading.keys.clear();
  reading.filter = nullptr;
  const filesort::VariableInputs inputs(reading, nullptr);
  const JobFilter selection(plan, pad, false);
  const JobFilter* filter = plan.selection ? &selection : nullptr;
  const bool checkSums = plan.sum && plan.sum->summing();
  StagedChecks staged(plan, files, pad);
  std::vector<uint8_t> rebuilt(plan.variableInrec ? plan.variableInrec->outputLength() : 0);
  uint64_t read = 0;
  uint64_t kept = 0;
  for (size_t i = 0; i < inputs.inputs().size(); ++i) {
    const filesort::MappedInput& input = inputs.inputs()[i];
    filesort::RecordScanner scanner(input, files.recordFormat, files.recordLength);
    for (size_t length; (length = scanner.Next()) != 0;) {
      if (plan.stopAfter && kept >= *plan.stopAfter) return;
      if (++read <= plan.skip) continue;
      if (!filesort::Kept(filter, input, scanner, files.recordFormat, length)) continue;
      ++kept;
      const uint8_t* record = input.data + scanner.offset();
      const auto fail = [&](const std::string& reason) {
        throw FileError("'" + input.name + "': record " + std::to_string(scanner.number()) + ": " +
                        reason);
      };
      if (plan.variableInrec) {
        try {
          length = plan.variableInrec->Apply(record, length, rebuilt.data());
        } catch (const BadFieldError& error) {
          fail(std::string("INREC: ") + error.what());
        }
        record = rebuilt.data();
      }
      if (checkSums) {
        try {
          const std::string problem = SumProblem(*plan.sum, pad, record, length);
          if (!problem.empty()) fail(problem);
        } catch (const BadFieldError& error) {
          fail(error.what());
        }
      }
      const std::string problem = staged.Check(i, input.name, scanner.number(), record, length);
      if (!problem.empty()) {
        throw FileError("'" + input.name + "': record " + std::to_string(scanner.number()) + " " +
                        problem);
      }
      take(i, record, length);
    }
  }
}

// The sorted VB records, as the file sort hands them over in order: SUM over each run of
// equal keys, then the outputs.
class SortedRecords : public filesort::ByteSink {
 public:
  SortedRecords(const JobPlan& plan, const std::vector<SortKey>& keys, OutputStage& outputs)
      : plan_(plan), outputs_(outputs) {
    if (!plan.sum) return;
    order_.emplace(ComparedKeys(keys, plan.sortLength));
    kept_.assign(plan.sortLength, 0);
    next_.assign(plan.sortLength, 0);
    work_.resize(plan.sum->WorkBytes());
    totals_.resize(plan.sum->FloatFields());
  }

  void Append(const uint8_t* data, size_t bytes) override {
    // Whole records, but for safety a record cut between two calls is joined again.
    size_t at = 0;
    if (!carry_.empty()) {
      while (at < bytes && (carry_.size() < 2 || carry_.size() < Length(carry_.data()))) {
        carry_.push_back(data[at++]);
      }
      if (carry_.size() < 2 || carry_.size() < Length(carry_.data())) return;
      Take(carry_.data(), carry_.size());
      carry_.clear();
    }
    while (at < bytes) {
      if (bytes - at < 2 || bytes - at < Length(data + at)) {
        carry_.assign(data + at, data + bytes);
        return;
      }
      const size_t length = Length(data + at);
      Take(data + at, length);
      at += length;
    }
  }
  int64_t Reserve(uint64_t) override { return -1; }
  void WriteAt(const uint8_t*, size_t, int64_t) override {
    throw FileError("internal error: the records of a VB job are taken in order only");
  }

  // Writes the last group.
  void Finish() {
    if (!carry_.empty()) throw FileError("internal error: a VB record was cut short");
    if (haveKept_) outputs_.TakeVariable(kept_.data(), keptLength_);
    haveKept_ = false;
  }
  uint64_t overflows() const { return overflows_; }

 private:
  // The length a record's descriptor word states (the records were checked: at least 4).
  static size_t Length(const uint8_t* record) {
    const size_t length = size_t{record[0]} << 8 | record[1];
    if (length < DescriptorBytes) throw FileError("internal error: a VB record without its word");
    return length;
  }

  void Take(const uint8_t* record, size_t length) {
    if (!plan_.sum) {
      outputs_.TakeVariable(record, length);
      return;
    }
    // The record padded with binary zeros to the longest, as the sort compared it.
    std::memcpy(next_.data(), record, length);
    if (nextLength_ > length) std::memset(next_.data() + length, 0, nextLength_ - length);
    nextLength_ = length;
    if (haveKept_ && order_->Compare(kept_.data(), next_.data()) == 0) {
      const Added added = Add(record, length);
      if (added == Added::Yes) {
        if (filesort::RecordWriter* dropped = outputs_.duplicates()) dropped->Put(record, length);
        return;
      }
      if (added == Added::Overflow) ++overflows_;
    }
    if (haveKept_) outputs_.TakeVariable(kept_.data(), keptLength_);
    std::swap(kept_, next_);
    std::swap(keptLength_, nextLength_);
    plan_.sum->StartTotals(kept_.data(), totals_.data());
    haveKept_ = true;
  }

  // Adds the record's sum fields into the kept record, unless it stays apart: a sum that
  // would overflow, or one of the two records too short for the sum fields (VLSHRT).
  enum class Added { Yes, Overflow, Short };
  Added Add(const uint8_t* record, size_t length) {
    const RecordSum& sum = *plan_.sum;
    if (!sum.summing()) return Added::Yes;
    if (length < sum.FieldsEnd() || keptLength_ < sum.FieldsEnd()) return Added::Short;
    try {
      return sum.Add(kept_.data(), record, work_.data(), totals_.data()) ? Added::Yes
                                                                         : Added::Overflow;
    } catch (const BadFieldError& error) {
      throw FileError(std::string("cannot sum two records with equal keys: ") + error.what());
    }
  }

  const JobPlan& plan_;
  OutputStage& outputs_;
  std::optional<filesort::RecordOrder> order_;
  std::vector<uint8_t> kept_;  // the kept record of the current group, padded
  size_t keptLength_ = 0;
  std::vector<uint8_t> next_;  // the record being taken, padded
  size_t nextLength_ = 0;
  bool haveKept_ = false;
  std::vector<uint8_t> work_;
  std::vector<double> totals_;
  std::vector<uint8_t> carry_;
  uint64_t overflows_ = 0;
};

// A job on text lines: the order and INCLUDE/OMIT, straight from the inputs to the output.
JobResult RunLineJob(const JobPlan& plan, filesort::SortSettings settings) {
  if (plan.inrec || plan.variableInrec || plan.sum || plan.outrec || plan.variableOutrec ||
      !plan.outfils.empty() || plan.skip != 0 || plan.stopAfter) {
    throw JobConflict(
        "with --record-format lines, control statements may give only the order (SORT or "
        "MERGE FIELDS) and INCLUDE or OMIT; INREC, OUTREC, SUM, OUTFIL, SKIPREC and STOPAFT "
        "take fixed-length or VB records");
  }
  const JobFilter filter(plan, true, false);
  if (plan.selection) settings.filter = &filter;
  settings.output = plan.output ? *plan.output : "-";
  switch (plan.ordering) {
    case Ordering::Sort:
      filesort::SortVariableFiles(settings);
      break;
    case Ordering::Merge:
      filesort::MergeVariableFiles(settings);
      break;
    case Ordering::Copy:
      filesort::CopyVariableFiles(settings);
      break;
  }
  return {};
}

}  // namespace

JobResult RunVariableJob(const JobPlan& plan, const filesort::SortSettings& files) {
  if (files.recordFormat == filesort::RecordFormat::Lines) return RunLineJob(plan, files);
  const bool pad = files.padShortRecords;
  OutputStage outputs(plan);
  SortedRecords sorted(plan, files.keys, outputs);
  filesort::SortSettings settings = files;
  settings.sink = &sorted;
  const JobFilter filter(plan, pad, true);
  // Records that SKIPREC, STOPAFT or INREC change are staged; each input into a file of
  // its own, so that a merge still finds each in order.
  std::vector<std::unique_ptr<filesort::RunStore>> staged;
  const bool stages = plan.skip != 0 || plan.stopAfter || plan.variableInrec;
  if (plan.ordering == Ordering::Copy) {
    ReadRecords(plan, files, pad, [&](size_t, const uint8_t* record, size_t length) {
      sorted.Append(record, length);
    });
  } else if (stages) {
    std::vector<std::unique_ptr<filesort::RecordWriter>> writers;
    ReadRecords(plan, files, pad, [&](size_t input, const uint8_t* record, size_t length) {
      while (staged.size() <= input) {
        staged.push_back(std::make_unique<filesort::RunStore>(files.tempFolder, 1));
        writers.push_back(
            std::make_unique<filesort::RecordWriter>(*staged.back(), StageBufferBytes));
      }
      writers[input]->Put(record, length);
    });
    settings.inputs.clear();
    for (size_t i = 0; i < staged.size(); ++i) {
      writers[i]->Flush();
      settings.inputs.push_back("/dev/fd/" + std::to_string(staged[i]->fd()));
    }
    settings.recordLength = plan.sortLength;
    settings.filter = nullptr;
  } else {
    settings.filter = &filter;
  }
  // (No staged input: no record came through.)
  if (plan.ordering != Ordering::Copy && (!stages || !staged.empty())) {
    if (plan.ordering == Ordering::Merge) {
      filesort::MergeVariableFiles(settings);
    } else {
      filesort::SortVariableFiles(settings);
    }
  }
  sorted.Finish();
  std::vector<std::string> empty = outputs.Finish();
  return {sorted.overflows(), std::move(empty)};
}

}  // namespace fixrec::batch
