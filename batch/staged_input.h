// The stages before the sort: SKIPREC, INCLUDE/OMIT, STOPAFT and INREC over the inputs
// read as one stream, handing out records of the sort's length. For a merge it also
// checks that each input is in order under the keys, record by record after INREC.
#ifndef FIXREC_BATCH_STAGED_INPUT_H
#define FIXREC_BATCH_STAGED_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/job_plan.h"
#include "filesort/input_files.h"
#include "filesort/record_order.h"
#include "filesort/record_source.h"

namespace fixrec::batch {

class StagedInput : public filesort::RecordSource {
 public:
  // Opens every input at once, so a bad one fails before any work. No paths: standard
  // input. With verifyOrder, a record out of order in its input throws FileError
  // "'INPUT': record N is out of order" (N counted from 1 among the input's records).
  // Every staged record's keys and sum fields are checked as it is staged: a field that
  // holds no value of its format throws FileError naming the input, the record (from 1)
  // and the field, as the file sort's own check words it for keys.
  // `skip` (when given) replaces the plan's SKIPREC, and raw records are read
  // `chunkBytes` at a time.
  StagedInput(const JobPlan& plan, const std::vector<std::string>& paths, bool verifyOrder,
              std::optional<uint64_t> skip = std::nullopt, size_t chunkBytes = size_t{1} << 20);
  // The same stages over records of the plan's input length that `records` (not owned)
  // gives, such as a join's; `name` stands for them in messages.
  StagedInput(const JobPlan& plan, filesort::RecordSource& records, const std::string& name);

  size_t Read(uint8_t* dest, size_t records) override;
  bool AtEnd() override;
  // The records left in the inputs, less those SKIPREC drops, at most STOPAFT.
  std::optional<uint64_t> MostRecords() const override { return mostRecords_; }
  // The input, when it is one regular file (not yet read to its end), else null.
  const filesort::InputFile* OnlyRegularFile() const {
    return inputs_.size() == 1 && inputs_[0] ? inputs_[0]->OnlyRegularFile() : nullptr;
  }
  // The records the inputs hold in all, as read (before SKIPREC), when their sizes are known.
  std::optional<uint64_t> RawRecords() const { return rawRecords_; }

 private:
  // Puts the next staged record into dest; false at the end.
  bool Next(uint8_t* dest);
  bool NextRaw();
  // Throws FileError when a key or sum field of the staged record holds no value.
  void CheckFields(const uint8_t* record) const;
  void PlanChecks(bool verifyOrder);

  const JobPlan& plan_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<filesort::InputSet>> inputs_;
  // A caller's records, in place of inputs_ (null: none).
  filesort::RecordSource* records_ = nullptr;
  size_t current_ = 0;         // the input being read
  uint64_t indexInInput_ = 0;  // of the next raw record in its input
  std::vector<uint8_t> raw_;   // a chunk of raw records
  size_t rawCount_ = 0;
  size_t rawNext_ = 0;
  const uint8_t* record_ = nullptr;  // the raw record NextRaw gave
  uint64_t skip_;
  uint64_t skipped_ = 0;
  uint64_t kept_ = 0;
  bool stopped_ = false;
  bool checkKeys_ = false;  // some key can hold a bad field
  std::optional<filesort::RecordOrder> verify_;
  std::vector<uint8_t> previous_;  // the input's last staged record, for verify_
  bool havePrevious_ = false;
  std::vector<uint8_t> lookahead_;  // one staged record read by AtEnd
  bool haveLookahead_ = false;
  std::optional<uint64_t> mostRecords_;
  std::optional<uint64_t> rawRecords_;
};

}  // namespace fixrec::batch

#endif  // FIXREC_BATCH_STAGED_INPUT_H
